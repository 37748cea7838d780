#include "BackupTabelas.h"

#include "VEKDatamodulePrincipal.h"
#include "VEKUtils.h"
#include "platform/db/Consulta.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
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

AvisoProgresso &avisoAtual()
{
    static AvisoProgresso a;
    return a;
}

// The export's snapshot of the main connection (read-only, concurrency):
// while it lives every PacoteDaConsulta reads in it, so the ten tables are
// one picture of the database whatever terminals commit meanwhile. Only
// reads: it ends with a rollback.
db::Transacao *&instantaneaAtual()
{
    static db::Transacao *t = nullptr;
    return t;
}

// The table the export is reading: PacoteDaConsulta writes its rows straight
// into the table's packet bytes here instead of holding them as values.
struct EscritaDireta {
    QByteArray bytes;
    bool usada = false;
};
EscritaDireta *&escritaAtual()
{
    static EscritaDireta *e = nullptr;
    return e;
}

// Writes a work file of the export: beside it, then renamed, so a file is
// there only whole. Not forced to the disk: the archive is made from it at
// once and it is removed then.
QString gravaArquivoTrabalho(const QString &pasta, const QString &nome, const QByteArray &dados)
{
    const QString arquivo = QDir(pasta).filePath(nome + QStringLiteral(".xml"));
    const QString parcial = arquivo + QStringLiteral(".parcial");
    QFile f(parcial);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dados) != dados.size() || !f.flush()) {
        const QString erro = f.errorString();
        f.close();
        QFile::remove(parcial);
        throw packet::ErroPacote(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, erro));
    }
    f.close();
    QFile::remove(arquivo);
    if (!QFile::rename(parcial, arquivo)) {
        QFile::remove(parcial);
        throw packet::ErroPacote(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(arquivo));
    }
    return arquivo;
}

class LeituraInstantanea {
public:
    LeituraInstantanea()
    {
        if (TdmPrincipal *dm = dmPrincipal()) {
            m_t = dm->MainConnection().iniciaTransacaoInstantanea();
            instantaneaAtual() = m_t.get();
        }
    }
    ~LeituraInstantanea()
    {
        instantaneaAtual() = nullptr;
        if (m_t && m_t->ativa()) {
            try {
                m_t->rollback();
            } catch (const std::exception &) {
                // the attachment is gone: nothing was written anyway
            }
        }
    }
    LeituraInstantanea(const LeituraInstantanea &) = delete;
    LeituraInstantanea &operator=(const LeituraInstantanea &) = delete;

private:
    std::unique_ptr<db::Transacao> m_t;
};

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
    // Statements of the export run in its snapshot; any other on the main
    // connection as the program's statements do.
    db::Transacao *instantanea = instantaneaAtual();
    if (instantanea && &instantanea->conexao() != &dm.MainConnection())
        instantanea = nullptr;
    auto executa = [&](auto &q) {
        for (const auto &[nome, valor] : parametros)
            q.define(nome, valor);
        q.executa();
    };
    auto le = [&](auto &q, qint64 total) {
        executa(q);
        packet::Pacote p;
        p.tabela = tabela;
        for (const db::Coluna &c : q.colunas())
            p.colunas.append(packet::Pacote::colunaDe(c));
        // The export's table: its rows go straight into the packet's bytes.
        if (EscritaDireta *direta = escritaAtual(); direta && !direta->usada) {
            direta->usada = true;
            packet::EscritorPacote escritor(tabela, p.colunas);
            QList<db::Valor> linha;
            linha.reserve(p.colunas.size());
            while (q.proxima()) {
                linha.clear();
                for (int i = 0; i < p.colunas.size(); ++i)
                    linha.append(q.valor(i));
                escritor.linha(linha);
                AvancaLinhas(escritor.linhas(), total);
            }
            direta->bytes = escritor.termina();
            return p;
        }
        while (q.proxima()) {
            QList<db::Valor> linha;
            linha.reserve(p.colunas.size());
            for (int i = 0; i < p.colunas.size(); ++i)
                linha.append(q.valor(i));
            p.linhas.append(std::move(linha));
            AvancaLinhas(p.linhas.size(), total);
        }
        return p;
    };
    auto conta = [&](auto &q) -> qint64 {
        executa(q);
        return q.proxima() ? q.valor(0).inteiro() : 0;
    };
    // The count needs no order: a plain trailing ORDER BY is left out of it.
    static const QRegularExpression ordem(QStringLiteral("\\s+ORDER\\s+BY\\s+[^()']*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString sqlContagem = QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(QString(sql).remove(ordem));
    const bool contar = ProgressoOuvido();
    if (instantanea) {
        qint64 total = 0;
        if (contar) {
            db::Consulta c(*instantanea, sqlContagem);
            total = conta(c);
        }
        db::Consulta q(*instantanea, sql);
        return le(q, total);
    }
    qint64 total = 0;
    if (contar) {
        ConsultaPrincipal c(dm, sqlContagem);
        total = conta(c);
    }
    ConsultaPrincipal q(dm, sql);
    return le(q, total);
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
    LeituraInstantanea leitura;
    for (const TabelaBackup &t : tabelas) {
        InformaProgresso(t.nome, 0, 0);
        EscritaDireta direta;
        escritaAtual() = &direta;
        packet::Pacote pacote;
        try {
            pacote = t.exporta();
        } catch (...) {
            escritaAtual() = nullptr;
            throw;
        }
        escritaAtual() = nullptr;
        QByteArray bytes = direta.usada ? std::move(direta.bytes) : pacote.serializa();
        arquivos.append(gravaArquivoTrabalho(pastaTrabalho, t.nome, TransformaBytesBackup(bytes)));
    }
    return arquivos;
}

EscutaProgresso::EscutaProgresso(AvisoProgresso aviso) : m_anterior(std::move(avisoAtual()))
{
    avisoAtual() = std::move(aviso);
}

EscutaProgresso::~EscutaProgresso() { avisoAtual() = std::move(m_anterior); }

namespace {
QString &ultimaEtapa()
{
    static QString e;
    return e;
}
} // namespace

bool ProgressoOuvido() { return bool(avisoAtual()); }

void AvancaLinhas(qint64 feitas, qint64 total) { InformaProgresso(ultimaEtapa(), feitas, total); }

void InformaProgresso(const QString &etapa, qint64 feitas, qint64 total)
{
    static QElapsedTimer relogio;
    QString &ultima = ultimaEtapa();
    const bool marco = feitas == 0 || (total > 0 && feitas >= total) || etapa != ultima;
    if (!marco && relogio.isValid() && relogio.elapsed() < 100)
        return;
    relogio.start();
    if (etapa != ultima)
        ultima = etapa;
    if (const AvisoProgresso &aviso = avisoAtual())
        aviso(Progresso{etapa, feitas, total});
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace vek::backup
