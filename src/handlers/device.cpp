#include "handlers/common.h"
#include "handlers/handlers.h"

namespace mes::handlers {

using model::Device;

Response deviceGetPage(Request& req) { return pageOf<Device>(req, false); }
Response deviceGetList(Request& req) { return listOf<Device>(req); }

Response deviceSave(Request& req) {
    auto rec = bindBody<Device>(req);
    if (!rec) return bindFailure(rec.error());
    if (Status st = db::JdbcClient()->JdbcInsert(*rec); !st) return sqlFailure(st.error());
    return answer(*rec);
}

Response deviceUpdate(Request& req) {
    auto rec = bindBody<Device>(req);
    if (!rec) return bindFailure(rec.error());
    if (Status st = db::JdbcClient()->JdbcUpdateById(*rec); !st) return sqlFailure(st.error());
    return answer(*rec);
}

Response deviceRemove(Request& req) { return removeWithFiles<Device>(req, false); }

}  // namespace mes::handlers
