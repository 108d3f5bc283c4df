/*
 * Fills an account set with a made-up steel trading company and takes it through a first day of
 * work. ensureDemo() opens the catalogue, creates the account set and, while it holds no goods,
 * runs generate() and then FirstDay, before it enters the set in the catalogue. Generator writes
 * the master data straight into the tables with keys counted from one and leaves the counters at
 * the last key used. FirstDay then posts bills through the program's own procedures, which draw
 * their keys from there. Rows point at each other by their position in the lists below, so
 * reordering a list changes what they mean.
 */
#include "DemoData.h"

#include "BillKinds.h"
#include "Catalogue.h"
#include "KeyProcedures.h"
#include "TallyProcedures.h"
#include "TradeAmounts.h"
#include "stock/StockCalls.h"
#include "platform/Decimal.h"
#include "platform/Money.h"
#include "platform/Exceptions.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QSqlQuery>

#include <cmath>
#include <random>

namespace {

// One prepared INSERT, bound and run per row.
class RowWriter
{
public:
    // The statement is prepared once for the fixed column list, one placeholder a column. The
    // connection is kept by reference and must outlive the writer.
    RowWriter(SqlConnection &connection, const QString &table, const QStringList &columns)
        : m_connection(connection)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        m_query = connection.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(table, columns.join(QStringLiteral(", ")),
                                              marks.join(QStringLiteral(", "))));
    }

    // Binds by position: the values must match the constructor's columns in number and order,
    // since nothing here checks it. A null QVariant stands for a column without a value.
    void add(const QVariantList &values)
    {
        for (qsizetype i = 0; i < values.size(); ++i)
            m_query.bindValue(int(i), m_connection.toDb(values[i]));
        m_connection.execPrepared(m_query);
        // Reached only when the insert did not throw, so count() is the number of rows written.
        ++m_count;
    }
    int count() const { return m_count; }

private:
    SqlConnection &m_connection;
    QSqlQuery m_query;
    int m_count = 0;
};

// Puts a Decimal into a value list as it is, without a detour through double that could change its
// last digits.
QVariant bound(const Decimal &d)
{
    return QVariant::fromValue(d);
}

// Pads with leading zeros: key(7, 4) gives "0007". A number longer than the width is not cut, so
// key(123, 2) gives "123".
QString key(int n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// Halves go away from zero. The arithmetic is binary floating point, which serves for seeding item
// data; the bills further down use Decimal instead.
double round(double value, int decimals)
{
    const double f = std::pow(10.0, decimals);
    return std::round(value * f) / f;
}

// Kilograms per metre of a round bar of the given diameter in millimetres.
double barMiZhong(double diameter)
{
    // A 12 mm bar: 0.00617 * 144 = 0.88848, kept as 0.888.
    return round(0.00617 * diameter * diameter, 3);
}

// --- the catalogue of steel the demo company trades ---

struct Category
{
    const char *code;
    const char *name;
};

// The dots in a code carry the tree: "01.01" lies below "01". A parent must stand before its
// children, because categoryFullName() collects the names in this order.
const Category Categories[] = {
    {"01", "螺纹钢"}, {"01.01", "HRB400"}, {"01.02", "HRB500E"},
    {"02", "圆钢"},
    {"03", "盘螺"},
    {"04", "钢板"}, {"04.01", "热轧板"}, {"04.02", "中厚板"},
    {"05", "角钢"},
    {"06", "工字钢"},
};

// One item before origin, prices and keys are added.
struct ItemSpec
{
    QString lcode;
    QString name;
    QString spec;
    QString material;
    QString unit;               // quantity unit
    QString unit1;              // bundle unit, empty when sold loose
    double rate = 0;            // kilograms per quantity unit
    // Zero when there is no bundle unit; goods() then stores null.
    double rate1 = 0;           // quantity units per bundle
    double lengthMetres = 0;
    double miZhong = 0;         // kilograms per metre
    double pricePerTonne = 0;   // list price before the seeded spread
    QString cutSpec;            // the size pieces are cut within (empty: not cut)
    double cutWidthMm = 0;      // plates: the width a piece is cut from
};

// QString::number drops needless decimals, so 12.0 becomes "12米".
QString metres(double length)
{
    return QString::number(length) + QStringLiteral("米");
}

// The weights follow from diameter and length. For 12 mm by 12 m: 0.888 kg a metre, 10.656 kg a
// bar.
void addBar(QList<ItemSpec> &out, const QString &lcode, const QString &name, const QString &material,
            int diameter, double length, double price)
{
    ItemSpec s;
    s.lcode = lcode;
    s.name = name;
    s.spec = QStringLiteral("Φ%1").arg(diameter);
    s.material = material;
    s.unit = QStringLiteral("支");
    s.unit1 = QStringLiteral("件");
    s.miZhong = barMiZhong(diameter);
    s.lengthMetres = length;
    // Worked out from the weight per metre already rounded, so the two stored figures agree with
    // each other.
    s.rate = round(s.miZhong * length, 3);
    // A bundle weighs about two tonnes.
    s.rate1 = std::max(1.0, std::floor(2000.0 / s.rate));
    // Whole bars only, rounded down: 2000 / 10.656 = 187.7 gives 187. The lower bound of one above
    // keeps a bar heavier than two tonnes from getting an empty bundle.
    s.pricePerTonne = price;
    s.cutSpec = s.spec;
    out.append(s);
}

// Takes the weight per metre from the caller, as a section's shape does not give it by a simple
// formula. No bundle unit is set, so these are sold loose.
void addSection(QList<ItemSpec> &out, const QString &lcode, const QString &name, const QString &spec,
                double miZhong, double length, double price)
{
    ItemSpec s;
    s.lcode = lcode;
    s.name = name;
    s.spec = spec;
    s.material = QStringLiteral("Q235B");
    s.unit = QStringLiteral("支");
    s.miZhong = miZhong;
    s.lengthMetres = length;
    s.rate = round(miZhong * length, 3);
    s.pricePerTonne = price;
    s.cutSpec = spec;
    out.append(s);
}

// Thickness, width and length are in millimetres, while the stored length is in metres.
void addPlate(QList<ItemSpec> &out, const QString &lcode, int thickness, int width, int length,
              double price)
{
    ItemSpec s;
    s.lcode = lcode;
    s.name = QStringLiteral("钢板");
    s.spec = QStringLiteral("%1*%2*%3").arg(thickness).arg(width).arg(length);
    s.material = QStringLiteral("Q235B");
    s.unit = QStringLiteral("张");
    s.lengthMetres = length / 1000.0;
    // Width goes to metres first. A plate of 10*1500*6000 gives 10 * 1.5 * 7.85 = 117.75 kg a
    // metre and, over 6 m, 706.5 kg a sheet.
    s.miZhong = round(thickness * (width / 1000.0) * 7.85, 3);
    s.rate = round(s.miZhong * s.lengthMetres, 3);
    s.pricePerTonne = price;
    // The thickness alone, where the full specification names the sheet's size too: 10*1500*6000
    // and 10*1500*3000 share "δ10", as bars of one diameter share theirs at every length.
    s.cutSpec = QStringLiteral("δ%1").arg(thickness);
    s.cutWidthMm = width;
    out.append(s);
}

// The list goods() numbers its keys from, 54 items in all. FirstDay relies on the first twelve:
// the nine HRB400 bars of 12 m, then three of 9 m. Add new items at the end, or its bills turn to
// other goods.
QList<ItemSpec> standardItems()
{
    QList<ItemSpec> items;
    for (double length : {12.0, 9.0})
        for (int d : {12, 14, 16, 18, 20, 22, 25, 28, 32})
            addBar(items, QStringLiteral("01.01"), QStringLiteral("螺纹钢"), QStringLiteral("HRB400"), d, length, 3800);
    for (int d : {12, 16, 20, 25})
        addBar(items, QStringLiteral("01.02"), QStringLiteral("螺纹钢"), QStringLiteral("HRB500E"), d, 12, 3950);
    for (int d : {10, 12, 16, 20, 25, 30, 40, 50})
        addBar(items, QStringLiteral("02"), QStringLiteral("圆钢"), QStringLiteral("Q235B"), d, 6, 4100);
    for (int d : {6, 8, 10}) {
        // Coils are sold by weight.
        ItemSpec s;
        s.lcode = QStringLiteral("03");
        s.name = QStringLiteral("盘螺");
        s.spec = QStringLiteral("Φ%1").arg(d);
        s.material = QStringLiteral("HRB400");
        s.unit = QStringLiteral("吨");
        // One unit is a tonne, so the rate is 1000 kg. Length and cut specification stay unset,
        // which makes goods() store null for the length text and the cutting columns.
        s.rate = 1000;
        s.miZhong = barMiZhong(d);
        s.pricePerTonne = 3900;
        items.append(s);
    }
    for (int t : {3, 4, 6, 8, 10})
        addPlate(items, QStringLiteral("04.01"), t, 1500, 6000, 4300);
    for (int t : {12, 16, 20, 25, 30})
        addPlate(items, QStringLiteral("04.02"), t, 2000, 8000, 4250);
    const std::pair<const char *, double> angles[] = {{"40*4", 2.422}, {"50*5", 3.770}, {"63*6", 5.721}, {"75*8", 9.030}};
    for (const auto &[spec, kg] : angles)
        addSection(items, QStringLiteral("05"), QStringLiteral("角钢"), QString::fromUtf8(spec), kg, 6, 4200);
    const std::pair<const char *, double> beams[] = {{"10#", 11.261}, {"16#", 20.513}, {"20a#", 27.929}, {"25a#", 38.105}};
    for (const auto &[spec, kg] : beams)
        addSection(items, QStringLiteral("06"), QStringLiteral("工字钢"), QString::fromUtf8(spec), kg, 12, 4250);
    // Lengths cut to order (切割单) from the stock lengths above.
    addBar(items, QStringLiteral("01.01"), QStringLiteral("螺纹钢"), QStringLiteral("HRB400"), 16, 6, 3950);
    // These shorter pieces repeat a diameter or thickness from above, hence the same cut
    // specification, and cost 150 more a tonne than the stock length.
    addBar(items, QStringLiteral("01.01"), QStringLiteral("螺纹钢"), QStringLiteral("HRB400"), 20, 4, 3950);
    addPlate(items, QStringLiteral("04.01"), 10, 1500, 3000, 4450);
    return items;
}

const char *const Origins[] = {"沙钢", "马钢", "鞍钢", "宝钢", "首钢", "日钢"};
const char *const Units[] = {"吨", "支", "件", "张", "根", "米"};
const char *const Materials[] = {"HRB400", "HRB500E", "Q235B", "Q345B"};
const char *const Departments[] = {"销售部", "采购部", "财务部", "仓储部"};
const char *const EmployeeTypes[] = {"销售员", "采购员", "仓管员", "会计"};

struct Employee
{
    const char *name;
    const char *sex;
    // Stored one higher, as the EMPTYPE keys start at "01".
    int type;           // index into EmployeeTypes
};
// The first three must stay salesmen and the fourth the buyer: partners() assigns clients to keys
// 1 to 3 and vendors to key 4.
const Employee Employees[] = {
    {"王建国", "男", 0}, {"李明", "男", 0}, {"赵丽", "女", 0},
    {"张伟", "男", 1}, {"刘洋", "男", 2}, {"陈静", "女", 3},
};

// Areas: code, name, parent.
const char *const Areas[][3] = {
    {"0001", "华东", "0000"}, {"0002", "江苏", "0001"}, {"0003", "浙江", "0001"},
    {"0004", "上海", "0001"}, {"0005", "华北", "0000"}, {"0006", "山东", "0005"},
};
// Only areas without children, so no partner sits on a node that merely groups others. Cities runs
// parallel to it and must have the same length.
const char *const LeafAreas[] = {"0002", "0003", "0004", "0006"};
const char *const Cities[] = {"南京市", "杭州市", "上海市", "济南市"};   // one per leaf area

const char *const Contacts[] = {"周先生", "吴经理", "郑总", "孙女士", "钱经理", "冯先生", "何经理"};

const char *const ClientNames[] = {
    "南京宏达建材有限公司", "苏州恒力建设工程公司", "无锡华东钢构有限公司", "杭州中天建筑工程公司",
    "宁波港城物资有限公司", "上海浦江钢铁贸易公司", "上海建工材料供应公司", "济南鲁班建筑公司",
    "青岛海湾钢结构公司", "常州金坛建材商行", "嘉兴永安五金钢材店", "徐州矿建物资公司",
};
const char *const VendorNames[] = {
    "江苏沙钢集团销售公司", "马鞍山钢铁贸易公司", "鞍钢销售华东公司",
    "宝钢商贸有限公司", "首钢销售上海公司", "日照钢铁销售公司",
};

// Wraps round, so an index past the end starts the list again: index 7 of six names gives the
// second. The index must not be negative.
QString fromTable(const char *const *table, int size, int index)
{
    return QString::fromUtf8(table[index % size]);
}

// Deduces the length from the array itself, so a list can grow without a count to keep in step.
template <int N>
QString pick(const char *const (&table)[N], int index)
{
    return fromTable(table, N, index);
}

// The path of names below the root, as the category procedure keeps it.
QString categoryFullName(const QString &code)
{
    QStringList names;
    for (const Category &c : Categories) {
        const QString cc = QString::fromLatin1(c.code);
        // The added dot keeps "01" from matching a code such as "011". For "01.01" both "01" and
        // "01.01" match, which gives "螺纹钢-HRB400".
        if (code == cc || code.startsWith(cc + QLatin1Char('.')))
            names << QString::fromUtf8(c.name);
    }
    return names.join(QLatin1Char('-'));
}

// "01.01" gives "01"; a code without a dot hangs below the root "00".
QString parentCode(const QString &code)
{
    const int dot = code.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QStringLiteral("00") : code.left(dot);
}

class Generator
{
public:
    // The generator starts from the given seed, so equal options repeat the same prices on the
    // same standard library.
    Generator(SqlConnection &connection, const DemoOptions &options)
        : m_conn(connection), m_options(options), m_random(options.seed)
    {
    }

    DemoCounts run()
    {
        DemoCounts counts;
        // The dictionaries come first and the partners last: goods name stores, employees name
        // their types, and partners name areas, departments and employees, all by keys the earlier
        // steps wrote.
        dictionaries(counts);
        areas();
        counts.categories = categories();
        counts.goods = goods();
        counts.employees = employees();
        counts.clients = partners(QStringLiteral("CLIENT"), QStringLiteral("CLIENTID"), ClientNames,
                                  std::size(ClientNames), m_options.clientCount, QStringLiteral("C"));
        counts.vendors = partners(QStringLiteral("VENDOR"), QStringLiteral("VENDORID"), VendorNames,
                                  std::size(VendorNames), m_options.vendorCount, QStringLiteral("V"));
        return counts;
    }

private:
    // Both ends are included: spread(5) gives -5 to 5. Each call moves the generator on, so an
    // added call changes the prices drawn after it.
    int spread(int range)
    {
        return std::uniform_int_distribution<int>(-range, range)(m_random);
    }

    // The key procedures continue after the keys drawn here.
    void setCounter(const QString &name, int value)
    {
        // A plain insert, not an update: it counts on the counter not being there yet, as in a new
        // account set.
        m_conn.exec(QStringLiteral("INSERT INTO KeyCounter (CounterName, CounterValue) VALUES (?, ?)"),
                    {name, value});
    }

    // Writes one row a name, with the key doubling as the code. The first three columns must be
    // key, code and name, and `extra` supplies the values of the columns after them, given the
    // row's index from zero.
    template <int N>
    int codeTable(const QString &table, const QStringList &columns, const char *const (&names)[N],
                  int width, const std::function<QVariantList(int)> &extra = {})
    {
        RowWriter w(m_conn, table, columns);
        for (int i = 0; i < N; ++i) {
            QVariantList row{key(i + 1, width), key(i + 1, width), QString::fromUtf8(names[i])};
            if (extra)
                row += extra(i);
            w.add(row);
        }
        // The counter goes by the table's name in capitals, so "CaiZhi" is counted as "CAIZHI".
        setCounter(table.toUpper(), N);
        return N;
    }

    void dictionaries(DemoCounts &counts)
    {
        const char *const stores[] = {"主仓库", "二号仓库", "码头仓库", "留货仓库"};
        // Only the fourth store carries the flag. goods() and FirstDay use the first three stores,
        // so no demo stock lands in it.
        counts.stores = codeTable(QStringLiteral("STORE"),
                                  {QStringLiteral("STOREID"), QStringLiteral("CODE"), QStringLiteral("STORENAME"),
                                   QStringLiteral("LIUHFlag")},
                                  stores, 4, [](int i) { return QVariantList{i == 3 ? 1 : 0}; });
        codeTable(QStringLiteral("UNIT"), {QStringLiteral("UNITID"), QStringLiteral("CODE"), QStringLiteral("UNITNAME")}, Units, 2);
        codeTable(QStringLiteral("CaiZhi"), {QStringLiteral("CaiZhiID"), QStringLiteral("CODE"), QStringLiteral("CaiZhiNAME")}, Materials, 2);
        codeTable(QStringLiteral("ChanDi"), {QStringLiteral("ChanDiID"), QStringLiteral("CODE"), QStringLiteral("ChanDiNAME")}, Origins, 2);
        counts.departments = codeTable(QStringLiteral("BUMEN"), {QStringLiteral("BUMENID"), QStringLiteral("CODE"), QStringLiteral("BUMENNAME")}, Departments, 2);
        codeTable(QStringLiteral("EMPTYPE"), {QStringLiteral("EMPTYPEID"), QStringLiteral("CODE"), QStringLiteral("NAME")}, EmployeeTypes, 2);
        const char *const stockIn[] = {"采购入库", "其他入库", "盘盈入库"};
        codeTable(QStringLiteral("RUKUTYPE"), {QStringLiteral("RUKUTYPEID"), QStringLiteral("CODE"), QStringLiteral("NAME")}, stockIn, 2);
        const char *const stockOut[] = {"销售出库", "其他出库", "盘亏出库"};
        codeTable(QStringLiteral("chUKUTYPE"), {QStringLiteral("CHUKUTYPEID"), QStringLiteral("CODE"), QStringLiteral("NAME")}, stockOut, 2);
        const char *const banks[] = {"现金", "工商银行", "建设银行"};
        const char *const accountNos[] = {"", "1103020109000123456", "32001588836052500789"};
        codeTable(QStringLiteral("BANK"), {QStringLiteral("BANKID"), QStringLiteral("CODE"), QStringLiteral("BANKNAME"), QStringLiteral("REMARK")},
                  banks, 2, [&accountNos](int i) { return QVariantList{QString::fromLatin1(accountNos[i])}; });
        const char *const payTypes[] = {"现金", "转账", "承兑汇票"};
        // The first way of paying goes to bank "01", the other two to "02".
        codeTable(QStringLiteral("PAYTYPE"), {QStringLiteral("PAYTYPEID"), QStringLiteral("CODE"), QStringLiteral("PAYTYPENAME"), QStringLiteral("BANKID")},
                  payTypes, 2, [](int i) { return QVariantList{key(i == 0 ? 1 : 2, 2)}; });
        const char *const carriers[] = {"顺达物流", "安通运输"};
        const char *const cars[] = {"苏A12345", "苏E66778"};
        codeTable(QStringLiteral("YunShuDW"), {QStringLiteral("YunShuDWID"), QStringLiteral("CODE"), QStringLiteral("YunShuDWNAME"), QStringLiteral("CarNO")},
                  carriers, 2, [&cars](int i) { return QVariantList{QString::fromUtf8(cars[i])}; });
        flatTree(QStringLiteral("INTYPE"), {{"0001", "其他收入", "0000"}, {"0002", "利息收入", "0000"}});
        flatTree(QStringLiteral("OUTTYPE"), {{"0001", "运费", "0000"}, {"0002", "办公费", "0000"}, {"0003", "工资", "0000"}});
    }

    // Nodes with their paths (GOODSNOJS) and the closure rows of `table`Tree.
    void flatTree(const QString &table, const QList<std::array<const char *, 3>> &nodes,
                  const QString &closureTable = {})
    {
        RowWriter w(m_conn, table, {QStringLiteral("LCODE"), QStringLiteral("NAME"), QStringLiteral("Prevno"), QStringLiteral("GOODSNOJS")});
        RowWriter closure(m_conn, closureTable.isEmpty() ? table + QStringLiteral("Tree") : closureTable,
                          {QStringLiteral("indirect_no"), QStringLiteral("self_no")});
        // All parents are collected before any row is written, so a node may be listed ahead of
        // its parent.
        QHash<QString, QString> parents;
        for (const auto &n : nodes)
            parents.insert(QString::fromLatin1(n[0]), QString::fromLatin1(n[2]));
        for (const auto &n : nodes) {
            const QString code = QString::fromLatin1(n[0]);
            QStringList ancestors{code};
            // Climbs to the root "0000", or to a parent not in the list. Putting each step in
            // front leaves the path root first. The parents must not form a circle, or the climb
            // would not end.
            for (QString p = parents.value(code); p != QLatin1String("0000") && parents.contains(p); p = parents.value(p))
                ancestors.prepend(p);
            // The path is the codes run together: area 0002 below 0001 gets "00010002".
            w.add({code, QString::fromUtf8(n[1]), QString::fromLatin1(n[2]), ancestors.join(QString())});
            // One row for each ancestor and one for the node itself, so a query by an area finds
            // that area as well as those below it. For 0002 these are (0001, 0002) and (0002,
            // 0002).
            for (const QString &a : ancestors)
                closure.add({a, code});
        }
    }

    void areas()
    {
        QList<std::array<const char *, 3>> nodes;
        for (const auto &a : Areas)
            nodes.append({a[0], a[1], a[2]});
        // The closure table is named outright because its spelling differs from the default, which
        // would be "AREATree".
        flatTree(QStringLiteral("AREA"), nodes, QStringLiteral("Areatree"));
    }

    int categories()
    {
        RowWriter w(m_conn, QStringLiteral("GoodsTypeNew"),
                    {QStringLiteral("LCODE"), QStringLiteral("NAME"), QStringLiteral("Prevno"), QStringLiteral("FullName")});
        for (const Category &c : Categories) {
            const QString code = QString::fromLatin1(c.code);
            w.add({code, QString::fromUtf8(c.name), parentCode(code), categoryFullName(code)});
        }
        return w.count();
    }

    int goods()
    {
        const QList<ItemSpec> specs = standardItems();
        // Zero or less means each standard item once. A smaller count takes the head of the list;
        // FirstDay needs at least twelve.
        const int count = m_options.goodsCount > 0 ? m_options.goodsCount : int(specs.size());
        RowWriter w(m_conn, QStringLiteral("GOODS"),
                    {QStringLiteral("GOODSID"), QStringLiteral("CODE"), QStringLiteral("INF_COSTINGTYPEID"), QStringLiteral("LCODE"),
                     QStringLiteral("NAME"), QStringLiteral("SPECNAME"), QStringLiteral("modelNAME"), QStringLiteral("UNIT"),
                     QStringLiteral("MAKEAREA"), QStringLiteral("TOPQTY"), QStringLiteral("DOWNQTY"), QStringLiteral("STOREID"),
                     QStringLiteral("RATE"), QStringLiteral("MINRate"), QStringLiteral("MAXRate"), QStringLiteral("UNIT1"),
                     QStringLiteral("Rate1"), QStringLiteral("ChangDu"), QStringLiteral("ChangDuMi"), QStringLiteral("MiZhong"),
                     QStringLiteral("ChangCaiFlag"), QStringLiteral("DPPRICE"), QStringLiteral("DSPRICE"),
                     QStringLiteral("DSPRICETax"), QStringLiteral("DMINSPRICE"), QStringLiteral("DMinSPRICETax"),
                     QStringLiteral("DMAXPPRICE"), QStringLiteral("MQTYSPRICE"), QStringLiteral("MQTYPPRICE"),
                     QStringLiteral("MQTYMINSPRICE"), QStringLiteral("MQTYMAXPPRICE"), QStringLiteral("QieSpecName"),
                     QStringLiteral("QieChangDu"), QStringLiteral("QieKuanDu")});
        QHash<QString, int> perCategory;
        for (int i = 0; i < count; ++i) {
            const ItemSpec &s = specs[i % specs.size()];
            // Past the standard list the same items come again from other mills.
            const int repeat = i / int(specs.size());
            // With 54 standard items, 0 to 53 come from the first mill and 54 to 107 from the
            // second. After six rounds the mills repeat too, and only key, code and drawn prices
            // tell the items apart.
            const QString origin = pick(Origins, repeat);
            const int seq = ++perCategory[s.lcode];
            // Category digits and a running number within the category: the first "01.01" item is
            // "010100001". The number goes on over repeats, so codes stay distinct.
            const QString code = QString(s.lcode).remove(QLatin1Char('.')) + key(seq, 5);
            // The list price moved by up to 150 either way, in steps of ten: 3800 becomes 3650 to
            // 3950.
            const double sale = s.pricePerTonne + 10 * spread(15);
            // The inner sum is 0 to 10, so buying costs 150 to 250 less than selling. As the
            // lowest selling price is 100 below the sale price, it still leaves at least 50 a
            // tonne.
            const double buy = sale - 150 - 10 * (spread(5) + 5);
            const double minSale = sale - 100;
            // Tonnes per quantity unit, which turns prices per tonne into prices per piece: 3800 *
            // 0.010656 = 40.49.
            const double perUnit = s.rate / 1000.0;
            // Plates have a length as well, so the sheet unit is what rules them out; coils drop
            // out by their zero length.
            const bool longProduct = s.lengthMetres > 0 && s.unit != QLatin1String("张");
            // The values follow the column list above one for one. The weight range is three per
            // cent either way: 10.656 kg gives 10.336 to 10.976. Unset texts and sizes go in as
            // null rather than as empty or zero, except for the length in metres, which is zero
            // for coils.
            w.add({key(i + 1, 8), code, 1, s.lcode, s.name, s.spec, s.material, s.unit, origin,
                   200, 10, key(1 + i % 3, 4),
                   s.rate, round(s.rate * 0.97, 3), round(s.rate * 1.03, 3),
                   s.unit1.isEmpty() ? QVariant() : QVariant(s.unit1), s.rate1 > 0 ? QVariant(s.rate1) : QVariant(),
                   s.lengthMetres > 0 ? QVariant(metres(s.lengthMetres)) : QVariant(),
                   s.lengthMetres, s.miZhong, longProduct ? 1 : 0,
                   buy, sale, round(sale * 1.13, 2), minSale, round(minSale * 1.13, 2), buy + 100,
                   round(sale * perUnit, 2), round(buy * perUnit, 2), round(minSale * perUnit, 2),
                   round((buy + 100) * perUnit, 2),
                   s.cutSpec.isEmpty() ? QVariant() : QVariant(s.cutSpec),
                   s.cutSpec.isEmpty() ? QVariant() : QVariant(std::round(s.lengthMetres * 1000)),
                   s.cutWidthMm > 0 ? QVariant(s.cutWidthMm) : QVariant()});
        }
        setCounter(QStringLiteral("GOODS"), count);
        return count;
    }

    int employees()
    {
        RowWriter w(m_conn, QStringLiteral("EMPLOY"),
                    {QStringLiteral("EMPID"), QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("EMPTYPEID"),
                     QStringLiteral("SEX"), QStringLiteral("BIRTHDAY"), QStringLiteral("joIndate"), QStringLiteral("duty"),
                     QStringLiteral("tel1")});
        int n = 0;
        for (const Employee &e : Employees) {
            ++n;
            // Dates and phone number derive from the running number, so they differ from row to
            // row. The birth month is one more than that number, which leaves room for eleven
            // employees before it passes December.
            w.add({key(n, 8), key(n, 3), QString::fromUtf8(e.name), key(e.type + 1, 2), QString::fromUtf8(e.sex),
                   QDate(1975 + 3 * n, 1 + n, 10 + n), QDate(2010 + n, 3, 1),
                   QString::fromUtf8(EmployeeTypes[e.type]), QStringLiteral("1381234%1").arg(n, 4, 10, QLatin1Char('0'))});
        }
        setCounter(QStringLiteral("EMPLOY"), n);
        return n;
    }

    // Serves clients and vendors alike, as both tables share these columns apart from the key.
    // Department and employee follow from which of the two it is: sales and a salesman in turn, or
    // purchasing and the buyer.
    int partners(const QString &table, const QString &keyColumn, const char *const *names, int nameCount,
                 int count, const QString &codePrefix)
    {
        RowWriter w(m_conn, table,
                    {keyColumn, QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("AREAID"), QStringLiteral("LEV"),
                     QStringLiteral("bumenid"), QStringLiteral("EMPID"), QStringLiteral("CONTATOR"), QStringLiteral("PHONE"),
                     QStringLiteral("ADDRESS"), QStringLiteral("HeSuanFlag"), QStringLiteral("CREDIT"),
                     QStringLiteral("QiXianDays"), QStringLiteral("BEGINAMOUNT"), QStringLiteral("SURAMT")});
        const bool clients = table == QLatin1String("CLIENT");
        for (int i = 0; i < count; ++i) {
            QString name = fromTable(names, nameCount, i);
            // Past the list the names come again with a number: of twelve clients, the thirteenth
            // is the first name with "2" added.
            if (i >= nameCount)
                name += QString::number(i / nameCount + 1);
            const QString area = pick(LeafAreas, i);
            // The last listed vendor also buys from us.
            const int actsAsOther = !clients && i == nameCount - 1 ? 1 : 0;
            // Area and city are picked by the same index and so belong together. Credit and its
            // days are given to clients only, and opening balances are zero.
            w.add({key(i + 1, 8), codePrefix + key(i + 1, 4), name, area, 1 + i % 3,
                   key(clients ? 1 : 2, 2), key(clients ? 1 + i % 3 : 4, 8),
                   pick(Contacts, i),
                   QStringLiteral("0%1-8%2").arg(25 + i % 5).arg(1000000 + 7919 * i % 9000000, 7, 10, QLatin1Char('0')),
                   QStringLiteral("%1建设路%2号").arg(pick(Cities, i)).arg(8 + i),
                   actsAsOther, clients ? 500000 : 0, clients ? 30 : 0, 0, 0});
        }
        setCounter(table, count);
        return count;
    }

    SqlConnection &m_conn;
    DemoOptions m_options;
    std::mt19937 m_random;
};

// The first working day of the demo company: opening stock counted and
// posted, the books started, a purchase and a sale posted. Keys and bill
// numbers come from the same procedures the forms use, so the counters go on
// from them.
class FirstDay
{
public:
    explicit FirstDay(SqlConnection &connection)
        : m_conn(connection)
    {
    }

    void run()
    {
        const QString period = m_conn.scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM'"))
                                   .toString();
        // A missing or malformed period makes the date invalid, and the run stops before anything
        // is written.
        const QDate start = QDate::fromString(period + QStringLiteral("01"), QStringLiteral("yyyyMMdd"));
        if (!start.isValid())
            throw Exception(QStringLiteral("演示帐套的进销存期间无效：%1").arg(period));
        // For a period that starts in the future, the trade bills take its first day, so they are
        // never dated before the books begin.
        const QDate today = std::max(start, QDate::currentDate());

        // Opening stock of the first twelve items in the two main warehouses.
        QList<Line> opening;
        // Every third item goes to the second warehouse, in 40 to 70 pieces: item 1 has 50 in
        // store 0001, item 3 has 70 in store 0002.
        for (int i = 1; i <= 12; ++i)
            opening << Line{key(i, 8), key(i % 3 == 0 ? 2 : 1, 4), 40 + 10 * (i % 4), QStringLiteral("DPPRICE")};
        // A new line takes the item's own store: the one its stock is in.
        for (const Line &line : std::as_const(opening))
            m_conn.exec(QStringLiteral("UPDATE GOODS SET STOREID = ? WHERE GOODSID = ?"), {line.store, line.goods});
        // The opening stock is posted before the books start, and the trade bills only after. The
        // empty partner marks it as a bill without one.
        post(BillKinds::onlyOf(BillKind::Posting::Opening), QString(), start, period, opening);

        if (StockCall::StartBooks.call(m_conn, {.period = period, .date = QDateTime(start, QTime())}).success != 1)
            throw Exception(QStringLiteral("演示帐套不能启用"));

        post(BillKinds::tradeOf(BillKind::Side::Purchase), key(1, 8), today, period,
             {{key(2, 8), key(1, 4), 30, QStringLiteral("DPPRICE")}, {key(5, 8), key(1, 4), 20, QStringLiteral("DPPRICE")}});
        // Items 1 and 4 both lie in the first warehouse, with 50 and 40 pieces from the opening
        // stock, so the sale of 10 and 5 is covered there.
        post(BillKinds::tradeOf(BillKind::Side::Sales), key(1, 8), today, period,
             {{key(1, 8), key(1, 4), 10, QStringLiteral("DSPRICE")}, {key(4, 8), key(1, 4), 5, QStringLiteral("DSPRICE")}});

        // The stock limits are pieces (10 to 200 an item), kept on the items
        // the demo stocks: the first log-in opens no alarm over every item.
        m_conn.exec(QStringLiteral("UPDATE ACCINFO SET KuCunBJType = ? WHERE GUID = '0001'"), {QStringLiteral("数量")});
        // Has to follow the posting: it tells stocked items by their rows in DETAILBILLFLOW, and
        // before the bills there would be none to spare.
        m_conn.exec(QStringLiteral("UPDATE GOODS SET TOPQTY = 0, DOWNQTY = 0 "
                                   "WHERE GOODSID NOT IN (SELECT GOODSID FROM DETAILBILLFLOW)"));

        // The cutting structure (树型结构维护): which stock lengths each cut
        // length comes from. Built here for the small demo company only.
        if (m_conn.scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt() <= 500) {
            StockCall::MakeBomTree.call(m_conn);
        }
    }

private:
    // A line gives pieces only; post() looks up weight and price from the item when it writes the
    // bill.
    struct Line
    {
        QString goods;
        QString store;
        int pieces;
        QString priceColumn;    // the item's price per tonne this line is made at
    };

    // Draws a new key on each call, so the result must be kept where head and lines share it.
    // Trimming drops any padding around the key.
    QString newKey(const QString &table)
    {
        return KeyCall::RowKey.call(m_conn, {table}).key.trimmed();
    }

    // Writes a bill of the kind with its lines, its totals worked out as the
    // bill form works them out, and posts it.
    void post(const BillKind &kind, const QString &partner, const QDate &date, const QString &period,
              const QList<Line> &lines)
    {
        const QString &master = kind.master;
        const QString &detail = kind.detail;
        const bool trade = !partner.isEmpty();
        // Drawn before the transaction opens, so undoing the bill's rows does not undo these two
        // draws.
        const QString billId = newKey(master);
        const QString code =
            KeyCall::BillNumber.call(m_conn, {master, date.toString(QStringLiteral("yyyy-MM-dd")), kind.prefix})
                .number.trimmed();
        const QString maker = QStringLiteral("系统管理员");
        const bool sales = kind.side == BillKind::Side::Sales;
        // Sales and purchases each have their own rate in ACCINFO. Opening stock has no tax and
        // keeps zero.
        const Decimal taxRate = trade ? Decimal::fromVariant(m_conn.scalar(
                                            QStringLiteral("SELECT %1 FROM ACCINFO").arg(sales ? QStringLiteral("XS_TAXRATE")
                                                                                               : QStringLiteral("CG_TAXRATE"))))
                                      : Decimal();
        // Lines and head go in together or not at all. The lines come first because the head
        // stores their sums.
        TransactionScope scope(m_conn);
        Decimal weightSum, moneySum;
        for (const Line &l : lines) {
            // The weight in tonnes from the item's kilograms a piece, the price per tonne.
            QSqlQuery item = m_conn.exec(QStringLiteral("SELECT RATE, %1 FROM GOODS WHERE GOODSID = ?").arg(l.priceColumn),
                                         {l.goods});
            if (!item.next())
                throw Exception(QStringLiteral("演示钢材%1不存在").arg(l.goods));
            // Ten bars of 10.656 kg make 106.56 kg, stored as 0.10656 tonnes. Decimal keeps this
            // exact to the six places.
            const Decimal weight = ::Money::round(
                (Decimal::fromWhole(l.pieces) * Decimal::fromVariant(item.value(0))).shifted(-3), 6);
            const Decimal price = Decimal::fromVariant(item.value(1));
            // The 100 is the discount figure the trade lines below store in DISC; the two must
            // stay equal, or the head's total would not match its lines.
            const TradeAmounts::Amounts money =
                TradeAmounts::amounts(Decimal::fromWhole(100), price, weight, taxRate);
            // Adds up the rounded weights, so the head's total is exactly the sum of what the
            // lines show.
            weightSum += weight;
            moneySum += money.taxAmt;
            // Opening lines leave out discount and tax rate, just as their head leaves out partner
            // and sums.
            if (trade)
                m_conn.exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, "
                                           "UNITPRICE, DISC, TAXRATE) VALUES (?, ?, ?, ?, ?, ?, 1, ?, 100, ?)")
                                .arg(detail),
                            {newKey(detail), billId, l.goods, l.store, l.pieces, bound(weight), bound(price), bound(taxRate)});
            else
                m_conn.exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, "
                                           "UNITPRICE) VALUES (?, ?, ?, ?, ?, ?, 1, ?)")
                                .arg(detail),
                            {newKey(detail), billId, l.goods, l.store, l.pieces, bound(weight), bound(price)});
        }
        if (!trade) {
            m_conn.exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, MAKEMAN) VALUES (?, ?, ?, ?, ?)")
                            .arg(master),
                        {billId, code, m_conn.toDb(date), period, maker});
        } else {
            // We pay no freight on the demo bills: the goods money is all there is to pay.
            m_conn.exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, %2, MAKEMAN, SumQuanTITY, VendorHKSum, "
                                       "GeXiangFYSum, YunFeiZhiFuFX) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                            .arg(master, kind.partyColumn),
                        {billId, code, m_conn.toDb(date), period, partner, maker, bound(weightSum), bound(moneySum),
                         bound(moneySum), QStringLiteral("我方支付运费")});
        }
        // The bill must be complete before it is posted, since the posting procedure gets only its
        // key and table and reads the rest itself.
        scope.commit();

        const TallyCall::Out tally = TallyCall::Post.call(m_conn, {billId, master});
        // A refusal comes back as a flag with a reason, not as an exception, so it is turned into
        // one here; otherwise the run would go on with an unposted bill.
        if (tally.flag != TallyDone)
            throw Exception(QStringLiteral("演示单据%1不能记帐：%2").arg(code, tally.reason));
        // The poster's name is entered only once the posting has succeeded.
        m_conn.exec(QStringLiteral("UPDATE %1 SET POSTMAN = ? WHERE BILLID = ?").arg(master), {maker, billId});
    }

    SqlConnection &m_conn;
};

} // namespace

namespace DemoData {

// The database name is fixed, so every call of ensureDemo() for a server finds the same account
// set again.
AccountSetInfo accountSetInfo()
{
    AccountSetInfo info;
    info.dbName = QStringLiteral("NorvikDemo");
    info.fullName = QStringLiteral("演示帐套");
    info.companyName = QStringLiteral("诺维克钢材贸易有限公司");
    info.addressPhone = QStringLiteral("南京市江宁区钢材市场8号 025-88886666");
    info.bank = QStringLiteral("工商银行江宁支行 1103020109000123456");
    return info;
}

// Expects an account set without master data: keys start at one and the counters are inserted.
// Everything is committed at once, so an exception on the way leaves no half-filled tables.
DemoCounts generate(SqlConnection &connection, const DemoOptions &options)
{
    TransactionScope scope(connection);
    const DemoCounts counts = Generator(connection, options).run();
    scope.commit();
    return counts;
}

// Can be called again: each step first looks at what is there, and the outcome tells which ones
// did something. Catalogue and account set are separate databases, each with its own parameters.
Outcome ensureDemo(const ConnectionParams &catalogueAt, const ConnectionParams &accountSet,
                   const AccountSetInfo &info, const DemoOptions &options)
{
    Outcome outcome;
    Catalogue catalogue(catalogueAt);
    outcome.catalogueCreated = catalogue.open();
    outcome.accountSetCreated = AccountSet::create(accountSet, info);
    SqlConnection conn(accountSet);
    conn.open();
    // Generated in one transaction, so no goods means no demo data at all.
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt() == 0) {
        outcome.counts = generate(conn, options);
        outcome.demoGenerated = true;
        // The demo leads straight into the day's work.
        FirstDay(conn).run();
    }
    // Entered last, so the catalogue does not offer the demo before its data stands. An entry
    // already there is left as it is.
    if (!catalogue.find(info.dbName))
        catalogue.add({info.dbName, info.fullName, info.softFlag, info.companyCode});
    return outcome;
}

// Derives both databases' parameters from one server's and leaves the demo options at their
// defaults.
Outcome ensureDemo(const ConnectionParams &server)
{
    const AccountSetInfo info = accountSetInfo();
    return ensureDemo(Catalogue::params(server), AccountSet::params(server, info.dbName), info);
}

} // namespace DemoData
