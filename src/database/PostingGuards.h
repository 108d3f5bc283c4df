#pragma once

#include <QString>

#include <optional>

class SqlConnection;
struct BillKind;
struct KeptRows;

// The checks every bill kind passes through before its posting or cancel
// posting step runs (docs/posting-guards.md). They read what they need of
// a kind from its catalogue row, run inside the posting's transaction with
// the bill's row locked, and lock the other rows they rely on (related
// bills, the partner) in key order, so that what they checked still holds
// when the step writes. Each answers the refusal's text, or nothing.
namespace PostingGuards {

std::optional<QString> beforePosting(SqlConnection &connection, const BillKind &kind, const KeptRows &master,
                                     const QString &billId);
std::optional<QString> beforeCancel(SqlConnection &connection, const BillKind &kind, const KeptRows &master,
                                    const QString &billId);

} // namespace PostingGuards
