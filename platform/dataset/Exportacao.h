#pragma once
// The text export of a register: a line of field names, then one line per
// visible row, every value as text, trimmed, each followed by ";" (the last
// too); WIN1252, CR LF after every line. A value holding ";", a quote or a
// line break is written between quotes with its quotes doubled, so a line is
// always one record.
#include <QByteArray>

namespace vek::dataset {

class ConjuntoDados;

QByteArray textoExportacao(const ConjuntoDados &conjunto);

} // namespace vek::dataset
