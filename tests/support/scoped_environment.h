#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable for one scope (for SDL to read when it starts), then puts it back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : ScopedEnvironment(name) {
        setenv(name, value.c_str(), 1);
    }
    // Unsets it for the scope.
    explicit ScopedEnvironment(const char* name) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};
