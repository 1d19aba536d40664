/*
 * Tests how the storage service names uploaded objects: fileExtension takes the extension from the
 * client's file name, and generateUUIDFileName appends that extension to a fresh random UUID.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "storage/minio_service.h"
#include "util/uuid.h"

namespace mes::storage {
namespace {

// The extension starts at the last dot of the last path segment, with either slash ending a
// segment. No dot gives "", a leading dot counts (".bashrc"), and a trailing dot gives ".".
TEST(ObjectName, ExtensionRule) {
    const struct {
        const char* clientName;
        const char* extension;
    } cases[] = {
        {"photo.JPG", ".JPG"},          {"README", ""},
        {"archive.tar.gz", ".gz"},      {"dir.old\\notes", ""},
        {"dir.old/notes", ""},          {"C:\\docs\\plan.v2.xlsx", ".xlsx"},
        {".bashrc", ".bashrc"},         {"trailing.", "."},
        {"", ""},                       {"图纸.PDF", ".PDF"},
    };
    for (const auto& c : cases) EXPECT_EQ(fileExtension(c.clientName), c.extension) << c.clientName;
}

// Every name must match lowercase version-4 UUID text and differ across 100 calls. With no
// extension the name is the bare 36-character UUID.
TEST(ObjectName, IsAFreshVersion4UuidFollowedByTheExtension) {
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.png");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        Result<std::string> name = generateUUIDFileName("shot.png");
        ASSERT_TRUE(name.ok());
        EXPECT_TRUE(std::regex_match(*name, form)) << *name;
        seen.insert(*name);
    }
    EXPECT_EQ(seen.size(), 100u);
    Result<std::string> bare = generateUUIDFileName("README");
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(bare->size(), 36u);
}

}  // namespace
}  // namespace mes::storage
