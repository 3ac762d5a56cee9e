/*
 * Turns the environment into one server address and, where that is a unix path, tries a single
 * connection that carries no data and is closed at once. A PULSE_SERVER that is set and not empty
 * settles the answer alone: the runtime directory is not tried after it fails.
 */
#include "media/pulse/pulse_server_probe.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool socketAnswers(const std::string& path) {
    sockaddr_un address{};
    // A path must be shorter than sun_path, so that the zeroed address still ends it with a null
    // byte after the copy.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    // errno is read before close(), which may overwrite it.
    const int result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A full backlog is a server that is there but busy.
    const bool answers = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(descriptor);
    return answers;
}

// The first address of a server list: "unix:PATH", "/PATH", "tcp:HOST"..., perhaps after "{machine}".
std::string firstServer(const std::string& list) {
    std::string server = list.substr(0, list.find(' '));
    // "{ab}unix:/p tcp:h" is first cut to "{ab}unix:/p", then to "unix:/p"; a brace left unclosed
    // gives an empty address, which counts as no server.
    if (!server.empty() && server.front() == '{')
        server = server.substr(server.find('}') == std::string::npos ? server.size() : server.find('}') + 1);
    return server;
}

} // namespace

bool pulseServerAnswers() {
    if (const char* named = std::getenv("PULSE_SERVER"); named != nullptr && *named != '\0') {
        const std::string server = firstServer(named);
        if (server.rfind("unix:", 0) == 0)
            return socketAnswers(server.substr(5));
        if (!server.empty() && server.front() == '/')
            return socketAnswers(server);
        return !server.empty();
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && *runtime != '\0' && socketAnswers(std::string(runtime) + "/pulse/native");
}
