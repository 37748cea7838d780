#pragma once
// A database of a busy taxpayer for the benchmarks: one emitter ("E1") and
// `notas` issued and transmitted invoices (status 5, numbers 000000001 on,
// series "1") with one item and their three party copies each, the headers
// and items carrying their checksums and party names as the program leaves
// them; optionally registered parties and products. Filled with forced
// writes off and swept, then forced writes back on, as a database in use.
#include <QString>
#include <QStringList>

namespace bench {

struct Cadastros {
    int partes = 0;   // registered senders/recipients (every tenth a carrier), each with its address
    int produtos = 0;
};

// Creates the program folder's database (VEKOFFLINE_HOME and the engine must
// be set up by the caller) and fills it; prints how long that took.
void criaBaseMedida(const QString &banco, int notas, const Cadastros &cadastros = {});

// Runs an engine tool (gbak, gfix...) as the database administrator; ends the
// program when it fails. Returns the milliseconds it took.
qint64 rodaFerramenta(const QString &programa, const QStringList &argumentos);

// Resident memory of this process and its peak since the last reset, in MB.
double memoriaResidenteMb();
double picoMemoriaMb();
void zeraPicoMemoria();

} // namespace bench
