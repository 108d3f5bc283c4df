#include "BillTables.h"

namespace {

struct Entry
{
    int code;
    const char *master;
    const char *detail;
};

const Entry kTables[] = {
    {1, "STORECGRKM", "STORECGRKD"},   {2, "STOREXSCKM", "STOREXSCKD"},   {3, "STOREQTSRM", "STOREQTSRD"},
    {4, "STOREXSSKM", "STOREXSSKD"},   {5, "STORECKDBM", "STORECKDBD"},   {6, "STORECKPDM", "STORECKPDD"},
    {7, "STORECGTHM", "STORECGTHD"},   {8, "STORECGFKM", "STORECGFKD"},   {9, "STOREQTRKM", "STOREQTRKD"},
    {10, "STOREQTCKM", "STOREQTCKD"},  {11, "STOREMOVEM", nullptr},       {12, "STOREXSTHM", "STOREXSTHD"},
    {13, "STOREFYKZM", "STOREFYKZD"},  {16, "STOREYunFeiFKM", nullptr},   {102, "STOREXSDDM", "STOREXSDDD"},
    {201, "STOREJGDM", "STOREJGDD"},   {202, "STOREQGDM", "STOREQGDD"},   {203, "STOREQGADM", "STOREQGADD"},
    {888, "CW_PingZhengM", "CW_PingZhengD"}, {-1, "STORECSHM", "STORECSHD"},
};

} // namespace

BillTables BillTablesOf(int billType)
{
    for (const Entry &e : kTables)
        if (e.code == billType)
            return {QLatin1String(e.master), e.detail ? QString(QLatin1String(e.detail)) : QString()};
    return {};
}
