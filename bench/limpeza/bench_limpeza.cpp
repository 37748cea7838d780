// The base clean-up over a busy taxpayer's database (10,000 and 100,000
// invoices, 2,000 parties, 5,000 products, filled as bench_janelas fills its
// own), with a known number of old transmitted invoices (the lowest numbers,
// issued 120 days ago, each invoice with its number row as the program
// leaves it). The clean-up runs as the user runs it: the settings window's
// button, both questions answered Sim, with the program body's writers and
// deletion, its progress bar followed to the end. Beside it, its floor
// measured in the same run on the same invoices: their XML and PDF files
// written by the same writers alone, one invoice after the other; and the
// bare deletion of as many other invoices (rows and number, one transaction
// each). Goal at 100,000 invoices: the clean-up within 2x the floor. Each
// size runs in a process of its own (the engine and the program folder are
// set once per process) on a copy of the database. Not a test: it prints the
// figures and fails only when a step fails.
//   bench_limpeza [old invoices [sizes...]]     (default 500 10000 100000)
// VEK_BENCH_PASTA=<folder> keeps each size's filled database there (the
// layout bench_janelas uses); the clean-up always runs on a copy.
// VEK_BENCH_FOTOS=<folder> saves a picture of the settings window half-way
// through each clean-up, and of the whole screen when there is one
// (QT_QPA_PLATFORM=xcb under a virtual X server: as a window system shows it).
#include "BaseMedida.h"
#include "app/LigacoesPrograma.h"
#include "app/ModulosDados.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKLimpezaBaseRN.h"
#include "core/VEKUtils.h"
#include "core/ui/VEKConfiguracaoDiversas01.h"
#include "platform/dialogs/Dialogos.h"
#include "core/Relogio.h"
#include "core/UnidadeTrabalho.h"
#include "invoices/ChavesRestauracao.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "platform/db/AmbienteFirebird.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/system/FusoHorario.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace vek;

namespace {

[[noreturn]] void falha(const QString &texto)
{
    std::fprintf(stderr, "%s\n", qPrintable(texto));
    std::exit(1);
}

// The database and log of a stored base's program folder; not its settings,
// which name the stored database, nor the engine's folder (set up for this
// process).
void copiaPasta(const QString &de, const QString &para)
{
    QDirIterator it(de, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString arquivo = it.next();
        const QString relativo = QDir(de).relativeFilePath(arquivo);
        if (relativo.startsWith(QLatin1String("firebird/")) || relativo.compare(QLatin1String("VEKOFFLINE.ini"), Qt::CaseInsensitive) == 0)
            continue;
        const QString destino = QDir(para).filePath(relativo);
        QDir().mkpath(QFileInfo(destino).absolutePath());
        if (!QFile::copy(arquivo, destino))
            falha(QStringLiteral("cópia de %1 falhou").arg(arquivo));
    }
}

void executa(db::Conexao &c, const QString &sql, const QList<std::pair<QString, db::Valor>> &parametros = {})
{
    auto t = c.iniciaTransacao();
    db::Consulta q(*t, sql);
    for (const auto &[n, v] : parametros)
        q.define(n, v);
    q.executa();
    t->commit();
}

qint64 conta(db::Conexao &c, const QString &sql, const QList<std::pair<QString, db::Valor>> &parametros = {})
{
    auto t = c.iniciaTransacao();
    db::Consulta q(*t, sql);
    for (const auto &[n, v] : parametros)
        q.define(n, v);
    q.executa();
    const qint64 r = q.proxima() ? q.valor(0).inteiro() : -1;
    t->commit();
    return r;
}

// VEK_BENCH_FOTOS=<folder>: a picture of the window, and one of the whole
// screen (every window the program shows, as they stand; under a real or
// virtual X server only, the offscreen platform has no screen to show).
void fotografa(QWidget *janela, const QString &nome)
{
    const QByteArray pasta = qgetenv("VEK_BENCH_FOTOS");
    if (pasta.isEmpty())
        return;
    const QDir dir(QFile::decodeName(pasta));
    janela->grab().save(dir.filePath(nome + QStringLiteral(".png")));
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        if (QScreen *tela = QGuiApplication::primaryScreen())
            tela->grabWindow(0).save(dir.filePath(nome + QStringLiteral("-tela.png")));
}

// The program's modules work on the copy, never on the stored database.
void exigeCopia(TdmPrincipal &dm, const QString &banco)
{
    if (!dm.ParametroBanco().endsWith(banco))
        falha(QStringLiteral("o programa abriu %1, não a cópia %2").arg(dm.ParametroBanco(), banco));
}

QString numero9(int n) { return QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0')); }

// Every invoice gets its number row (used), and the `antigas` lowest
// numbers were issued 120 days ago, their checksums stamped again.
void preparaCopia(const QString &banco, int antigas)
{
    {
        auto c = db::Conexao::abre({.banco = banco});
        executa(*c, QStringLiteral(
            "INSERT INTO SEQUENCIA_NUMERICA (NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE, VERSAO, COD_STATUS, "
            "DATA_SOLICITACAO, DATA_ALTERACAO, SEQUENCIA_NUMERICA_GUID) "
            "SELECT NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE, '1.04.01', 2, CURRENT_DATE, CURRENT_DATE, 'LOTE-MEDIDA' "
            "FROM NOTA_FISCAL"));
        executa(*c, QStringLiteral("UPDATE NOTA_FISCAL SET DATA_EMISSAO = DATEADD(-120 DAY TO CURRENT_DATE), "
                                   "DATA_SAIDA_ENTRADA = DATEADD(-120 DAY TO CURRENT_DATE) WHERE NUMERO_NOTA <= :N"),
                {{QStringLiteral("N"), numero9(antigas)}});
    }
    namespace r = vek::restauracao;
    ModulosDados m;
    exigeCopia(m.dm, banco);
    UnidadeTrabalho u(m.dm);
    r::gravaChecksums(u.transacao(), QStringLiteral("NOTA_FISCAL"), TdmNotaFiscal::SelecaoURXCRC(),
                      {QStringLiteral("SQ_NOTA_FISCAL")},
                      r::leChaves(m.dm, QStringLiteral("SELECT SQ_NOTA_FISCAL FROM NOTA_FISCAL WHERE NUMERO_NOTA <= '%1'")
                                            .arg(numero9(antigas))));
    u.confirma();
}

struct Medida {
    double limpeza = 0, xml = 0, pdf = 0, exclusao = 0; // ms per invoice
    int passos = 0;                                     // progress calls seen
};

// One size, in this process: prints "RESULTADO n antigas limpeza xml pdf exclusao passos".
int medeTamanho(int n, int antigas)
{
    QTemporaryDir temporaria;
    const QByteArray guardada = qgetenv("VEK_BENCH_PASTA");
    const QString origem = guardada.isEmpty() ? QDir(temporaria.path()).filePath(QStringLiteral("origem"))
                                              : QDir(QFile::decodeName(guardada)).filePath(QString::number(n));
    const QString pasta = QDir(temporaria.path()).filePath(QStringLiteral("programa"));
    const QString relativo = QStringLiteral("Dados/VEKOFFLINE.GDB");
    QDir().mkpath(pasta);
    qputenv("VEKOFFLINE_HOME", QFile::encodeName(pasta));
    db::configuraFirebird(pasta);
    const QString banco = QDir(pasta).filePath(relativo);
    if (!QFile::exists(QDir(origem).filePath(relativo))) {
        // Filled once where it is kept, as bench_janelas fills it (the
        // fill's modules open the program folder's database).
        QDir().mkpath(QDir(origem).filePath(QStringLiteral("Dados")));
        qputenv("VEKOFFLINE_HOME", QFile::encodeName(origem));
        bench::criaBaseMedida(QDir(origem).filePath(relativo), n, {.partes = 2000, .produtos = 5000});
        qputenv("VEKOFFLINE_HOME", QFile::encodeName(pasta));
    }
    copiaPasta(origem, pasta);
    preparaCopia(banco, antigas);

    ModulosDados m;
    exigeCopia(m.dm, banco);
    instalaLigacoes(ligacoesAreas());
    m.dm.SetCodEmitenteAtual(QStringLiteral("E1"));

    TLimpezaBaseRN limpeza(&m.dm);
    QList<NotaLimpeza> notas = limpeza.NotasAntigas(vek::hoje());
    if (notas.size() != antigas)
        falha(QStringLiteral("%1 notas antigas, não %2").arg(notas.size()).arg(antigas));

    Medida r;
    // The floor: the same invoices' files, written by the same writers into
    // folders of their own.
    const QString pisoXML = QDir(temporaria.path()).filePath(QStringLiteral("piso/XML"));
    const QString pisoPDF = QDir(temporaria.path()).filePath(QStringLiteral("piso/PDF"));
    QDir().mkpath(pisoXML);
    QDir().mkpath(pisoPDF);
    const ArquivamentoNotas &a = arquivamentoNotas();
    QElapsedTimer t;
    t.start();
    for (NotaLimpeza &nota : notas) {
        nota.nomeArquivo = nota.numero;
        if (a.geraXML(nota, pisoXML).isEmpty())
            falha(QStringLiteral("XML da nota %1 não gerado").arg(nota.numero));
    }
    r.xml = t.nsecsElapsed() / 1e6 / antigas;
    t.restart();
    for (const NotaLimpeza &nota : std::as_const(notas))
        if (a.geraPDF(nota, pisoPDF).isEmpty())
            falha(QStringLiteral("PDF da nota %1 não gerado").arg(nota.numero));
    r.pdf = t.nsecsElapsed() / 1e6 / antigas;

    // The clean-up as the user runs it: the settings window's button, both
    // questions answered Sim, its progress bar followed.
    {
        dialogs::DialogosRoteirizados roteiro;
        roteiro.responde(dialogs::Sim);
        roteiro.responde(dialogs::Sim);
        roteiro.responde(dialogs::Ok);
        auto j = TURXfrmAncestral::Cria<TfrmConfiguracoes01>();
        j->show();
        j->pgc1->setCurrentWidget(j->ts4);
        QApplication::processEvents();
        int ultimo = 0;
        QObject::connect(j->jvxpbExportarNF, &QProgressBar::valueChanged, [&](int valor) {
            if (valor > ultimo) {
                ultimo = valor;
                ++r.passos;
                if (valor == antigas / 2)
                    fotografa(j.get(), QStringLiteral("limpeza-%1-em-andamento").arg(n));
            }
        });
        t.restart();
        j->pbtbtnLimpezaDeBase->click();
        r.limpeza = t.nsecsElapsed() / 1e6 / antigas;
        const QString fim = roteiro.mostradas().isEmpty() ? QString() : roteiro.mostradas().last().texto;
        if (!fim.startsWith(QStringLiteral("LIMPEZA DE BASE CONCLUÍDA COM SUCESSO")))
            falha(QStringLiteral("a limpeza terminou com: %1").arg(fim));
        if (ultimo != antigas || j->jvxpbExportarNF->maximum() != antigas)
            falha(QStringLiteral("a barra parou em %1 de %2").arg(ultimo).arg(j->jvxpbExportarNF->maximum()));
        j->close();
    }
    // Opened after the window's check for other users of the base.
    auto c = db::Conexao::abre({.banco = banco});
    const QString pastaXML = RetornaDiretorioArquivamento(true, 1, vek::hoje());
    const QString pastaPDF = RetornaDiretorioArquivamento(true, 0, vek::hoje());
    if (QDir(pastaXML).entryList(QDir::Files).size() != antigas ||
        QDir(pastaPDF).entryList(QDir::Files).size() != antigas)
        falha(QStringLiteral("a limpeza não deixou um XML e um PDF por nota"));
    if (conta(*c, QStringLiteral("SELECT COUNT(*) FROM NOTA_FISCAL")) != n - antigas ||
        conta(*c, QStringLiteral("SELECT COUNT(*) FROM SEQUENCIA_NUMERICA")) != n - antigas)
        falha(QStringLiteral("a limpeza não excluiu as notas antigas e seus números"));

    // The bare deletion of as many other invoices, one transaction each.
    QStringList chaves;
    {
        auto tr = c->iniciaTransacao();
        db::Consulta q(*tr, QStringLiteral("SELECT FIRST %1 SQ_NOTA_FISCAL FROM NOTA_FISCAL ORDER BY NUMERO_NOTA").arg(antigas));
        q.executa();
        while (q.proxima())
            chaves << q.valor(0).texto();
        tr->commit();
    }
    t.restart();
    for (const QString &sq : std::as_const(chaves)) {
        auto tr = c->iniciaTransacao();
        QString numero, serie;
        {
            db::Consulta q(*tr, QStringLiteral("SELECT NUMERO_NOTA, SERIE_NOTA FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :SQ"));
            q.define(QStringLiteral("SQ"), sq);
            q.executa();
            q.proxima();
            numero = q.valor(0).texto();
            serie = q.valor(1).texto();
        }
        for (const char *tabela : {"NOTA_FISCAL", "NF_REMETENTE", "NF_DESTINATARIO", "NF_TRANSPORTADOR", "NF_ITENS_NOTA"}) {
            db::Consulta q(*tr, QStringLiteral("DELETE FROM %1 WHERE SQ_NOTA_FISCAL = :SQ").arg(QLatin1String(tabela)));
            q.define(QStringLiteral("SQ"), sq);
            q.executa();
        }
        db::Consulta q(*tr, QStringLiteral("DELETE FROM SEQUENCIA_NUMERICA WHERE COD_EMITENTE = 'E1' AND NUMERO_NOTA = :N "
                                           "AND SERIE_NOTA = :S"));
        q.define(QStringLiteral("N"), numero).define(QStringLiteral("S"), serie);
        q.executa();
        tr->commit();
    }
    r.exclusao = t.nsecsElapsed() / 1e6 / antigas;
    removeLigacoesAreas();

    std::printf("RESULTADO %d %d %.3f %.3f %.3f %.3f %d\n", n, antigas, r.limpeza, r.xml, r.pdf, r.exclusao, r.passos);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless a display is asked for (QT_QPA_PLATFORM=xcb under a
    // virtual X server shows what a window system adds).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vek::sys::leFusoHorarioUmaVez(); // as the program's main does
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--tamanho"))
        return medeTamanho(args[2].toInt(), args[3].toInt());

    const int antigas = args.size() > 1 ? std::max(1, args[1].toInt()) : 500;
    QList<int> tamanhos;
    for (int i = 2; i < args.size(); ++i)
        tamanhos << std::max(antigas * 2, args[i].toInt());
    if (tamanhos.isEmpty())
        tamanhos = {10000, 100000};

    QStringList linhas;
    for (int n : std::as_const(tamanhos)) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--tamanho"), QString::number(n), QString::number(antigas)});
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            falha(QStringLiteral("a medida de %1 notas falhou").arg(n));
        const QString saida = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString &l : saida.split(u'\n')) {
            if (l.startsWith(QLatin1String("RESULTADO ")))
                linhas << l;
            else if (!l.isEmpty())
                std::printf("%s\n", qPrintable(l));
        }
    }

    std::printf("limpeza de base: %d notas transmitidas antigas arquivadas e excluídas, ms por nota\n", antigas);
    std::printf("%10s %10s %10s %10s %12s %8s %12s %10s\n", "notas", "limpeza", "XML", "PDF", "piso XML+PDF",
                "razão", "exclusão", "progresso");
    for (const QString &l : std::as_const(linhas)) {
        const QStringList c = l.split(u' ');
        const double limpeza = c[3].toDouble(), xml = c[4].toDouble(), pdf = c[5].toDouble();
        std::printf("%10s %10.1f %10.1f %10.1f %12.1f %7.2fx %12.1f %10s\n", qPrintable(c[1]), limpeza, xml, pdf,
                    xml + pdf, limpeza / (xml + pdf), c[6].toDouble(), qPrintable(c[7]));
    }
    std::printf("meta: limpeza <= 2x o piso (XML+PDF pelos mesmos geradores) a 100000 notas; "
                "exclusão = a exclusão crua de outras tantas notas\n");
    return 0;
}
