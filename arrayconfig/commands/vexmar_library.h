#pragma once
#include <cstdint>
#include <string>

// The binding of the maker's driver-information library, which the program
// never links: it opens "libkrnvxm-x86_64.so" at run time and binds its entry
// points by name into one process-wide table. Every forwarding operation but
// load and getVersion answers STATUS_NOT_BOUND without touching its arguments
// when its entry is not bound, and otherwise returns the entry's status. The
// required entries count as bound only all together (isBound).
//
// The table has no lock: it is written only by load, on the main thread,
// before any command is sent, and only read afterwards.
class VexmarLibrary {
public:
    static constexpr const char* FILE_NAME = "libkrnvxm-x86_64.so";

    static constexpr std::uint32_t STATUS_SUCCESS = 0;
    static constexpr std::uint32_t STATUS_NO_SUCH_OBJECT = 3;  // also: past the last child
    static constexpr std::uint32_t STATUS_NOT_LOADED = 0x80000003;
    static constexpr std::uint32_t STATUS_NOT_BOUND = 0x80000004;
    static constexpr std::uint32_t STATUS_BUFFER_UNDERRUN = 0x8000000C;
    static constexpr std::uint32_t STATUS_BUFFER_OVERRUN = 0x8000000D;

    // Binds the table when it is not bound yet, then answers the library's
    // initialisation status; STATUS_NOT_LOADED when the library cannot be
    // opened or has no initialisation entry.
    static std::uint32_t load();

    // True once every required entry is bound.
    static bool isBound();

    // Why the last load could not bind the table, in the loader's words (the library
    // not found or not loadable, or the first required entry it lacks); empty once
    // bound, and before the first load.
    static const char* loadFailure();

    // The first request for information or enumeration that the library
    // refused since forgetRefusedRequests, as "a request for information:
    // information class 0x01, status 0x00000007" or "an enumeration of objects
    // of type 0x02, status 0x00000007"; empty when none was. A discovery that
    // finds no controller because the library would not describe or list them
    // says so with it, where the user would otherwise read of an empty machine;
    // it forgets first what earlier requests of the process were refused.
    static std::string firstRefusedRequest();
    static void forgetRefusedRequests();

    static std::uint32_t openObject(void* parent, std::uint32_t type, void** handle, std::uint32_t reserved1,
                                    std::uint32_t reserved2);
    static std::uint32_t closeObject(void* handle);
    static std::uint32_t enumObject(void* parent, std::uint32_t childType, std::uint32_t index, void** child,
                                    std::uint32_t reserved1, std::uint32_t reserved2);
    static std::uint32_t getObjectInfo(void* handle, std::uint32_t infoClass, std::uint32_t reserved, void* buffer,
                                       std::uint32_t* length);
    static std::uint32_t setObjectInfo(void* handle, std::uint32_t infoClass, std::uint32_t reserved,
                                       const void* buffer, std::uint32_t* length);
    static std::uint32_t controlObject(void* handle, std::uint32_t code, std::uint32_t mode, void* request,
                                       std::uint32_t* requestLength, void* reserved1, std::uint32_t reserved2);
    static std::uint32_t unregisterObject(void* argument1, void* argument2);
    static std::uint32_t registerObject(void* argument1, void* argument2, void* argument3, void* argument4);
    static std::uint32_t lockObject(void* argument1, void* argument2, void* argument3);
    static std::uint32_t unlockObject(void* argument1, void* argument2, void* argument3);

    // True when the optional version entry is bound and reports the text.
    static bool getVersion(char* buffer, std::uint32_t size);
    static std::uint32_t option(std::uint32_t number, std::uint32_t* value, std::uint32_t set);
    static std::uint32_t supportsEVs();
};
