#pragma once

#include "ProcedureContract.h"

#include <QHash>
#include <QString>
#include <QStringList>

class ProcedureRegistry;

// The parent code of a node at the top of a flat-code tree.
inline constexpr const char *FlatTreeTop = "0000";

// The codes above `code`, nearest first, following the parent codes of
// `parentOf` (node code -> parent code). The walk stops at the top, at a
// parent that is no node (that code is kept when keepMissing) and where the
// chain would come back to a code it already met, so a parent cycle never
// makes it endless.
QStringList flatTreeAncestors(const QHash<QString, QString> &parentOf, const QString &code, bool keepMissing);

// The closure procedures of the four flat-code trees: Bs_Update_AREATree,
// Bs_Update_INTYPETree, Bs_Update_OUTTYPETree and Bs_Update_GoodsTypeTree.
// Each takes one node code and rewrites that node's closure rows (the node
// itself and each ancestor) from the current parent chain.
void registerTreeProcedures(ProcedureRegistry &registry);

namespace TreeCall {

struct NodeIn
{
    QString code;
};
// The closure procedures of the trees, one shape.
inline const ProcedureContract<NodeIn> Area{"Bs_Update_AREATree", {in("@LCODE", &NodeIn::code, 20)}};
inline const ProcedureContract<NodeIn> InType{"Bs_Update_INTYPETree", {in("@LCODE", &NodeIn::code, 20)}};
inline const ProcedureContract<NodeIn> OutType{"Bs_Update_OUTTYPETree", {in("@LCODE", &NodeIn::code, 20)}};
inline const ProcedureContract<NodeIn> GoodsType{"Bs_Update_GoodsTypeTree", {in("@LCODE", &NodeIn::code, 20)}};

} // namespace TreeCall
