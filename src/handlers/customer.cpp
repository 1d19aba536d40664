/*
 * Maps the customer routes onto the shared coded-entity helpers. Pages carry file lists, and a
 * save generates the code and sets status "enable". Removes also delete the file rows.
 */
#include "db/flow_no.h"
#include "handlers/common.h"
#include "handlers/handlers.h"

namespace mes::handlers {

using model::Customer;

Response customerGetPage(Request& req) { return pageOf<Customer>(req, true); }
Response customerGetList(Request& req) { return listOf<Customer>(req); }
Response customerSave(Request& req) { return saveCodedWithFiles<Customer>(req, db::customer_generateCode, true); }
Response customerUpdate(Request& req) { return updateWithFiles<Customer>(req); }
Response customerRemove(Request& req) { return removeWithFiles<Customer>(req, true); }

}  // namespace mes::handlers
