/*
 * Device routes: plain failure style, pages without file lists, single-statement insert and
 * update, and a transactional remove that leaves minio_file rows alone.
 */
#include "handlers/common.h"
#include "handlers/handlers.h"

namespace mes::handlers {

using model::Device;

Response deviceGetPage(Request& req) { return pageOf<Device>(req, false); }
Response deviceGetList(Request& req) { return listOf<Device>(req); }
Response deviceSave(Request& req) { return insertWith<Device>(req, kPlainFailures); }
Response deviceUpdate(Request& req) { return updateWith<Device>(req, kPlainFailures); }
Response deviceRemove(Request& req) { return removeWithFiles<Device>(req, false); }

}  // namespace mes::handlers
