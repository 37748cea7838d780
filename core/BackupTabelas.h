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
// open transaction when there is one), with the query's column descriptions.
packet::Pacote PacoteDaConsulta(const QString &tabela, const QString &sql, const Parametros &parametros = {});
packet::Pacote PacoteDaConsulta(TdmPrincipal &dm, const QString &tabela, const QString &sql,
                                const Parametros &parametros = {});

// Writes pasta + nome + ".xml": the packet through the backup byte transform
// (the file appears only once fully written). Returns the file's path.
// Throws packet::ErroPacote on a file error.
QString SalvaTabelaXML(const packet::Pacote &pacote, const QString &pasta, const QString &nome);
// Reads a backup file as SalvaTabelaXML wrote it (transform undone).
packet::Pacote LeTabelaXML(const QString &arquivo);

// Writes the ten entries into `pastaTrabalho` (emptied and created first)
// and returns their paths, in export order. Every entry must be registered:
// otherwise ETabelaNaoRegistrada, before anything is written. An exporter's
// error reaches the caller.
QStringList ExportaTabelas(const QString &pastaTrabalho);

} // namespace vek::backup
