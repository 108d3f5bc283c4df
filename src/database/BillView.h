#pragma once

class SqlConnection;

namespace BillView {

// Makes VIEWBILL again from the bill catalogue: one branch per kind the
// month-end waits for whose master table exists. Bill kinds added later
// join it by their catalogue row alone.
void rebuild(SqlConnection &connection);

} // namespace BillView
