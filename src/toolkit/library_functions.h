#pragma once

#include <QLibrary>
#include <string>

// A shared library opened at run time and the functions taken from it. Each failure is a MediaFailure
// that starts with the given sentence and ends with the loader's reason; the library stays loaded for the
// rest of the run.
class LibraryFunctions {
public:
    // `name` and `version` as the library's file is called: ("sndfile", 1) opens libsndfile.so.1.
    LibraryFunctions(const char* name, int version, std::string failure);

    template <typename Function> void resolve(const char* name, Function& function) {
        function = reinterpret_cast<Function>(m_library.resolve(name));
        if (function == nullptr)
            fail();
    }
    template <typename Function> Function function(const char* name) {
        Function found = nullptr;
        resolve(name, found);
        return found;
    }

private:
    [[noreturn]] void fail() const;

    QLibrary m_library;
    std::string m_failure;
};

// The functions of a library, loaded by the first call from any thread: `resolveAll` takes each from the
// library. A failure throws, and the next call tries again.
template <typename Functions>
const Functions& loadedOnce(const char* name, int version, const char* failure,
                            void (*resolveAll)(LibraryFunctions&, Functions&)) {
    static const Functions functions = [&] {
        LibraryFunctions library(name, version, failure);
        Functions resolved{};
        resolveAll(library, resolved);
        return resolved;
    }();
    return functions;
}

// Defines `const Struct& accessor()`, the functions of FUNCTIONS(function) (an X-macro list of names) taken
// from the library `file` as `prefix` followed by each name, loaded by the first call.
#define TUNEDECK_LOADED_LIBRARY(Struct, accessor, file, version, failure, prefix, FUNCTIONS)                 \
    const Struct& accessor() {                                                                               \
        return loadedOnce<Struct>(file, version, failure, [](LibraryFunctions& library, Struct& functions) { \
            const std::string namePrefix = prefix;                                                           \
            FUNCTIONS(TUNEDECK_RESOLVE_PREFIXED)                                                             \
        });                                                                                                  \
    }
#define TUNEDECK_RESOLVE_PREFIXED(name) library.resolve((namePrefix + #name).c_str(), functions.name);

// Defines the C function `name`, which the library's header declares, as a call of the library's own, taken
// from the LibraryFunctions that `library()` returns the first time it is called. A program that defines
// the functions it calls so need not link the library, which then loads only when first called; parameters
// that differ from the header's do not compile.
#define TUNEDECK_FORWARDED_FUNCTION(library, result, name, parameters, arguments)                            \
    extern "C" result name parameters {                                                                      \
        static const auto real = library().function<decltype(&name)>(#name);                                 \
        return real arguments;                                                                               \
    }
