// The query language bound to the exports: the query text of a named
// filter, and value writes of queries going through VORLAN_SetData.
#pragma once

class TDBManager;

// The query text of the database's filter whose name equals name ignoring
// case: its rows' query forms one after the other. Null when there is no
// such filter (a null name is the empty one), or when a row cannot stay one condition
// (refused is then set, when given). The text is in one buffer of the
// library, shared by all calls and databases, valid until the next call.
const char* BuildFilterQueryText(TDBManager& database, const char* name, bool* refused = nullptr);
