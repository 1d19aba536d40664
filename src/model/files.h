/*
 * Declares the attached-file record and the counter record used to issue document numbers; both
 * take their field mapping from descriptor() in files.cpp.
 */
#pragma once
// Attached files and the per-tenant document number counters.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/descriptor.h"

namespace mes::model {

struct MinioFile {
    std::optional<std::string> ID{};
    std::optional<std::string> RefType{};
    std::optional<std::string> RefId{};
    std::optional<std::string> Path{};
    std::optional<std::string> ContentType{};
    std::optional<std::string> FileType{};
    std::optional<std::string> FileName{};
    std::optional<std::string> CreateTime{};

    static const Descriptor& descriptor();
};

// Every member except CurrSeq is text; CurrSeq is int32_t, so integer writes to it go through
// integerInto, which rejects values outside that range.
struct FlowNo {
    std::optional<std::string> Type{};
    std::optional<std::string> Prefix{};
    std::optional<std::string> CurrDate{};
    std::optional<std::string> CurrNo{};
    std::optional<int32_t> CurrSeq{};
    std::optional<std::string> TenantId{};

    static const Descriptor& descriptor();
};

}  // namespace mes::model
