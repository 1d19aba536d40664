/*
 * Builds, on first call, the fixed descriptors for the file-attachment record and the counter
 * record. Every JSON bind, statement and row mapping for these two types reads them, and each
 * field<>() entry pairs a member with its JSON key and column.
 */
#include "model/files.h"

namespace mes::model {

const Descriptor& MinioFile::descriptor() {
    static const Descriptor d("MinioFile", {
        field<&MinioFile::ID>("ID", "id", "id", IdKind::Uuid),
        field<&MinioFile::RefType>("RefType", "refType", "ref_type"),
        field<&MinioFile::RefId>("RefId", "refId", "ref_id"),
        field<&MinioFile::Path>("Path", "path", "path"),
        field<&MinioFile::ContentType>("ContentType", "contentType", "content_type"),
        field<&MinioFile::FileType>("FileType", "fileType", "file_type"),
        field<&MinioFile::FileName>("FileName", "fileName", "file_name"),
        field<&MinioFile::CreateTime>("CreateTime", "createTime", "create_time"),
    });
    return d;
}

// No field here has the table-key flag or a name that lower-cases to "id", so by the lookup
// described in descriptor.h primaryKey() returns nullptr for this type.
const Descriptor& FlowNo::descriptor() {
    static const Descriptor d("FlowNo", {
        field<&FlowNo::Type>("Type", "type", "type"),
        field<&FlowNo::Prefix>("Prefix", "prefix", "prefix"),
        field<&FlowNo::CurrDate>("CurrDate", "currDate", "curr_date"),
        field<&FlowNo::CurrNo>("CurrNo", "currNo", "curr_no"),
        field<&FlowNo::CurrSeq>("CurrSeq", "currSeq", "curr_seq"),
        field<&FlowNo::TenantId>("TenantId", "tenantId", "tenant_id"),
    });
    return d;
}

}  // namespace mes::model
