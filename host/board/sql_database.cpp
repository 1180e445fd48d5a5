/*
 * Builds the table's SQL by putting the given column type in place of %SEQUENCE%.
 */
#include "host/board/sql_database.h"

namespace host::board {

std::string entriesTableSql(const std::string& sequenceType) {
  std::string sql = kEntriesTableSql;
  const std::string mark = "%SEQUENCE%";
  // The mark must stay in the template: without it replace() throws std::out_of_range.
  sql.replace(sql.find(mark), mark.size(), sequenceType);
  return sql;
}

}  // namespace host::board
