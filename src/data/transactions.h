#pragma once

#include <functional>

namespace tramidoc {

class DBConn;

// Runs `work` as one transaction of `db`, rolled back when it raises (what it raised is what the
// caller sees). Inside a transaction of the caller's, `work` joins it: the caller commits.
void inTransaction(DBConn& db, const std::function<void()>& work);

} // namespace tramidoc
