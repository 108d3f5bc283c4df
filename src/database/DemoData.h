#pragma once

#include "AccountSet.h"

#include <QString>

class SqlConnection;

// How much demo data to make. The default is the small demo company; the
// counts scale it up for benchmarks. The same seed gives the same rows.
struct DemoOptions
{
    int goodsCount = 0;                 // 0: the standard list of items
    int clientCount = 12;
    int vendorCount = 6;
    quint32 seed = 20160305;
};

struct DemoCounts
{
    int categories = 0;                 // below the root "00"
    int goods = 0;
    int stores = 0;
    int clients = 0;
    int vendors = 0;
    int employees = 0;
    int departments = 0;
};

// The demo account set: a small steel trading company.
namespace DemoData {

AccountSetInfo accountSetInfo();

// Fills an account set's master data in one transaction. The account set
// must be fresh (no goods yet).
DemoCounts generate(SqlConnection &connection, const DemoOptions &options = {});

// What ensureDemo() found or did.
struct Outcome
{
    bool catalogueCreated = false;
    bool accountSetCreated = false;
    bool demoGenerated = false;
    DemoCounts counts;
};

// Creates the catalogue and the account set with its demo data when they
// are missing, and lists the account set in the catalogue. Safe to run again.
Outcome ensureDemo(const ConnectionParams &catalogue, const ConnectionParams &accountSet,
                   const AccountSetInfo &info = accountSetInfo(), const DemoOptions &options = {});
// The same at the standard places beside the given database of a server.
Outcome ensureDemo(const ConnectionParams &server);

} // namespace DemoData
