#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

// Beside its declared fields, every table of the store has the columns of the
// store's own row scheme: the row's position (its identity, never given to
// another row even after it is deleted, and the order the rows stand in the
// file), its version (moved on by every write, so an update
// finds out that another station changed the row) and its reservation mark (an
// auto-number taken by an insert not yet completed: no record yet).
//
// SQL written outside the store names them only through these, so the scheme
// can change here. An alias qualifies the column: live(u"m") is m."_res"=0.
namespace talomir::store::row {

QString position(QStringView alias = {});
QString version(QStringView alias = {});
// The condition that the row is a record, not a reservation.
QString live(QStringView alias = {});
// The column that condition reads, for an index that must answer it by itself.
QString liveColumn();
// The SET item of a write that moves the row's version on.
QString nextVersion();
// The condition of an optimistic update: the row at position ?positionParam is
// still at version ?versionParam (no row changes when another write came first).
QString unchangedAt(int positionParam, int versionParam);
// Every column of the scheme, in the order a conversion copies them as they are.
QStringList columns();

}  // namespace talomir::store::row
