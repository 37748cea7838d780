#pragma once
// The tables of the backup. The core writes and restores the registers'
// tables without knowing the modules that own them: each data module, while
// it lives, registers its entry name ("Emitente", "Logradouro", ...), a
// function giving its table as a packet (platform/packet) and its restore
// function. The export walks the ten entries in their fixed order; the
// restore of a backup finds each module's routine by entry name.
//
//   m_registro = std::make_unique<vek::backup::RegistroTabela>(vek::backup::TabelaBackup{
//       .nome = QStringLiteral("Logradouro"),
//       .exporta = [] { return vek::backup::PacoteDaConsulta(QStringLiteral("LOGRADOURO"),
//                                                            QStringLiteral("SELECT * FROM LOGRADOURO A")); },
//       .restaura = [this](const QString &arquivo) { return RestauraLogradouros(arquivo); }});
//
// Backup files: the packet of one table, passed through the backup byte
// transform (TransformaBytesBackup). The restore of an archive undoes the
// transform of every file before it calls the modules' routines, so those
// read plain packets (Pacote::le).
#include "platform/db/Valor.h"
#include "platform/packet/Pacote.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

class TdmPrincipal;

namespace vek::backup {

struct TabelaBackup {
    QString nome; // entry name, without ".xml"
    // Every row of the table the module backs up; errors reach the export.
    std::function<packet::Pacote()> exporta;
    // Restores the plain packet file; true when every row was restored.
    std::function<bool(const QString &arquivo)> restaura;
};

// Registers a table while it lives; a later registration of the same name
// takes over, and a withdrawn registration never removes another's.
class RegistroTabela {
public:
    explicit RegistroTabela(TabelaBackup tabela);
    ~RegistroTabela();
    RegistroTabela(const RegistroTabela &) = delete;
    RegistroTabela &operator=(const RegistroTabela &) = delete;

private:
    quint64 m_id;
    QString m_nome;
};

// The registration in force for the entry name (exact spelling), if any.
std::optional<TabelaBackup> TabelaRegistrada(const QString &nome);

// The ten entries in export order: "DestinatarioNF", "Emitente",
// "Itens_Nota", "Logradouro", "Nota_Fiscal", "Produtos", "RemententeNF" (so
// spelled in archives), "RemetenteDestinatarioTransportador", "Usuarios",
// "TransportadorNF".
const QStringList &TabelasExportacao();

// Raised by the export when an entry has no registration.
class ETabelaNaoRegistrada : public std::runtime_error {
public:
    explicit ETabelaNaoRegistrada(const QString &nome);
    QString Nome() const { return m_nome; }

private:
    QString m_nome;
};

using Parametros = QList<std::pair<QString, db::Valor>>;
// Every row of a SELECT on the main connection (dmPrincipal(), inside its
// open transaction when there is one; during ExportaTabelas, inside the
// export's snapshot), with the query's column descriptions. The first one an
// exporter runs during ExportaTabelas writes its rows straight into the
// table's file and gives back the packet without its rows.
packet::Pacote PacoteDaConsulta(const QString &tabela, const QString &sql, const Parametros &parametros = {});
packet::Pacote PacoteDaConsulta(TdmPrincipal &dm, const QString &tabela, const QString &sql,
                                const Parametros &parametros = {});

// Writes pasta + nome + ".xml": the packet through the backup byte transform
// (the file appears only once fully written). Returns the file's path.
// Throws packet::ErroPacote on a file error.
QString SalvaTabelaXML(const packet::Pacote &pacote, const QString &pasta, const QString &nome);
// Reads a backup file as SalvaTabelaXML wrote it (transform undone).
packet::Pacote LeTabelaXML(const QString &arquivo);

// The deflate level of the backup archive.
inline constexpr int kNivelCompressao = 3;

// Writes the ten entries into `pastaTrabalho` (emptied and created first)
// and returns their paths, in export order. Every entry must be registered:
// otherwise ETabelaNaoRegistrada, before anything is written. An exporter's
// error reaches the caller. The ten are read in one snapshot transaction of
// the main connection: the archive is one picture of the database, whatever
// terminals commit meanwhile. Each file is also handed to the archive's
// compression ahead of time (zip::antecipaCompressao), so the archive
// written from them right after need not deflate them again.
QStringList ExportaTabelas(const QString &pastaTrabalho);

// Progress of a backup or a restore: what it is doing (a table's entry
// name, or the archive step) and rows (or bytes) done of the total (0 when
// not known yet).
struct Progresso {
    QString etapa;
    qint64 feitas = 0;
    qint64 total = 0;
};
using AvisoProgresso = std::function<void(const Progresso &)>;

// While it lives, progress goes to `aviso` (the innermost one wins).
class EscutaProgresso {
public:
    explicit EscutaProgresso(AvisoProgresso aviso);
    ~EscutaProgresso();
    EscutaProgresso(const EscutaProgresso &) = delete;
    EscutaProgresso &operator=(const EscutaProgresso &) = delete;

private:
    AvisoProgresso m_anterior;
};

// Called by the steps as they go (cheap: call it per row). The listener
// hears the start and the end of each step and, between them, at most
// every 100 ms; pending window events run then too, so a window stays
// responsive through a long step even without a listener.
void InformaProgresso(const QString &etapa, qint64 feitas, qint64 total);
// The same for the step under way (the last one named): for the rows of a
// module's restore, which the restore has named.
void AvancaLinhas(qint64 feitas, qint64 total);
// True while someone listens (a count of rows costs a reading).
bool ProgressoOuvido();
// The step name of the archive itself (written or read), counted in bytes.
inline const QString kEtapaArquivo = QStringLiteral("arquivo");

} // namespace vek::backup
