// The database's schema, by version: each version is a forward step from the one before, run in
// a transaction of its own, so that a database of any earlier version, entries and all, becomes
// the current one when a server starts. Several servers may start at once on one database.
#pragma once

#include "host/board/sql_database.h"

namespace host::board {

// The version this program writes and reads.
int latestSchemaVersion();

// Brings the database to the latest version; throws StoreError, and on a database of a later
// version than this program knows.
void migrateSchema(SqlDatabase& database);

// The version the database holds now (0: none yet).
int schemaVersion(SqlDatabase& database);

}  // namespace host::board
