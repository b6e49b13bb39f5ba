#include "common/cache_serialization.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>

namespace cache_serialization_test {

namespace {

TEST(CacheSerialization, IsUnavailableAndWritesNothing)
{
    char pattern[] = "/tmp/zrqcacheXXXXXX";
    const std::string directory = mkdtemp(pattern);
    const std::string file = directory + "/cache.bin";
    struct Case {
        const char* name;
        std::uint32_t result;
    };
    const Case cases[] = {
        {"whole tree", serializeCacheToFile(file.c_str())},
        {"whole tree, no file name", serializeCacheToFile(nullptr)},
        {"one controller", serializeDeviceCacheToFile(0x1234, file.c_str())},
        {"null handle", serializeDeviceCacheToFile(0, file.c_str())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, 0x80000000u);
    }
    EXPECT_NE(access(file.c_str(), F_OK), 0);
    rmdir(directory.c_str());
}

}  // namespace

}  // namespace cache_serialization_test
