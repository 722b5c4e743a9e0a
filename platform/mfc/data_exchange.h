// What CDataExchange::Fail throws and UpdateData catches (internal to the
// class layer; it never leaves UpdateData).
#pragma once

struct AfxDataExchangeFailure {};
