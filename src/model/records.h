#pragma once
// Every record type of the system, one header per domain.
//
// Conventions shared by the records:
//   - every field is optional; absent is distinct from zero, "" and false;
//   - `EmptyField` (not stored) lists JSON keys of the same record whose
//     columns an update sets to NULL;
//   - `FileList` (not stored) carries the files attached to the record;
//   - nested records and lists of records are never stored: handlers fill
//     them from companion lookups;
//   - members carry `{}` so that a designated initializer may name any
//     subset of them without a missing-initializer warning.
//
// What each domain header includes follows what its records embed: files,
// inventory and admin include no other domain, master data includes files and
// inventory (BOM lines embed stock rows), sales include master data, planning
// includes all of them.
#include "model/admin.h"
#include "model/files.h"
#include "model/inventory.h"
#include "model/master.h"
#include "model/planning.h"
#include "model/sales.h"
