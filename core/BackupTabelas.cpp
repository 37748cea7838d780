#include "BackupTabelas.h"

#include "VEKDatamodulePrincipal.h"
#include "VEKUtils.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <atomic>

namespace vek::backup {

namespace {

struct Entrada {
    quint64 id;
    TabelaBackup tabela;
};

// Main thread only, like the data modules that register.
QList<Entrada> &registro()
{
    static QList<Entrada> r;
    return r;
}

quint64 proximoId()
{
    static std::atomic<quint64> id{0};
    return ++id;
}

} // namespace

RegistroTabela::RegistroTabela(TabelaBackup tabela) : m_id(proximoId()), m_nome(tabela.nome)
{
    auto &r = registro();
    r.removeIf([&](const Entrada &e) { return e.tabela.nome == m_nome; });
    r.append(Entrada{m_id, std::move(tabela)});
}

RegistroTabela::~RegistroTabela()
{
    registro().removeIf([&](const Entrada &e) { return e.id == m_id; });
}

std::optional<TabelaBackup> TabelaRegistrada(const QString &nome)
{
    for (const Entrada &e : registro())
        if (e.tabela.nome == nome)
            return e.tabela;
    return std::nullopt;
}

const QStringList &TabelasExportacao()
{
    static const QStringList nomes{
        QStringLiteral("DestinatarioNF"),
        QStringLiteral("Emitente"),
        QStringLiteral("Itens_Nota"),
        QStringLiteral("Logradouro"),
        QStringLiteral("Nota_Fiscal"),
        QStringLiteral("Produtos"),
        QStringLiteral("RemententeNF"),
        QStringLiteral("RemetenteDestinatarioTransportador"),
        QStringLiteral("Usuarios"),
        QStringLiteral("TransportadorNF"),
    };
    return nomes;
}

ETabelaNaoRegistrada::ETabelaNaoRegistrada(const QString &nome)
    : std::runtime_error(
          QStringLiteral("A tabela %1 não está disponível para o backup.").arg(nome).toStdString()),
      m_nome(nome)
{
}

packet::Pacote PacoteDaConsulta(const QString &tabela, const QString &sql, const Parametros &parametros)
{
    return PacoteDaConsulta(*dmPrincipal(), tabela, sql, parametros);
}

packet::Pacote PacoteDaConsulta(TdmPrincipal &dm, const QString &tabela, const QString &sql,
                                const Parametros &parametros)
{
    ConsultaPrincipal q(dm, sql);
    for (const auto &[nome, valor] : parametros)
        q.define(nome, valor);
    q.executa();
    packet::Pacote p;
    p.tabela = tabela;
    for (const db::Coluna &c : q.colunas())
        p.colunas.append(packet::Pacote::colunaDe(c));
    while (q.proxima()) {
        QList<db::Valor> linha;
        linha.reserve(p.colunas.size());
        for (int i = 0; i < p.colunas.size(); ++i)
            linha.append(q.valor(i));
        p.linhas.append(std::move(linha));
    }
    return p;
}

QString SalvaTabelaXML(const packet::Pacote &pacote, const QString &pasta, const QString &nome)
{
    const QString arquivo = QDir(pasta).filePath(nome + QStringLiteral(".xml"));
    const QByteArray dados = TransformaBytesBackup(pacote.serializa());
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
        throw packet::ErroPacote(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, f.errorString()));
    return arquivo;
}

packet::Pacote LeTabelaXML(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw packet::ErroPacote(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(arquivo, f.errorString()));
    return packet::Pacote::desserializa(TransformaBytesBackup(f.readAll()));
}

QStringList ExportaTabelas(const QString &pastaTrabalho)
{
    QList<TabelaBackup> tabelas;
    for (const QString &nome : TabelasExportacao()) {
        auto t = TabelaRegistrada(nome);
        if (!t || !t->exporta)
            throw ETabelaNaoRegistrada(nome);
        tabelas.append(*t);
    }

    QDir pasta(pastaTrabalho);
    if ((pasta.exists() && !pasta.removeRecursively()) || !QDir().mkpath(pastaTrabalho))
        throw packet::ErroPacote(
            QStringLiteral("Não foi possível preparar a pasta de trabalho do backup %1.").arg(pastaTrabalho));

    QStringList arquivos;
    for (const TabelaBackup &t : tabelas)
        arquivos.append(SalvaTabelaXML(t.exporta(), pastaTrabalho, t.nome));
    return arquivos;
}

} // namespace vek::backup
