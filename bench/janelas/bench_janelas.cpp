// The windows over a busy taxpayer's database (default 100,000 invoices,
// 2,000 registered parties, 5,000 products; filled as bench_backup fills
// its database), through the program's own modules and windows offscreen,
// beside the same rows read by bare SQL in the same run:
//   - the invoice window: open (until its list is drawn), the search typed
//     key by key (a number, then a sender's name), close ("DESEJA SAIR?"
//     answered Sim) and the memory before, at its peak and after;
//   - the export window: open, "Selecionar Todas" ticked and cleared, a
//     group over most of the list;
//   - the party search window: open.
// Goals at 100,000 invoices: the invoice window opens and closes within 1 s
// each, each keystroke of its search within 100 ms, the memory after it
// closed within 50 MB of before and its peak within 200 MB above it; the
// export window and each of its selections within 1 s; the party search
// within 3x its floor. Not a test: it prints the figures and fails only
// when a step fails.
//   bench_janelas [invoices [measures]]
// VEK_BENCH_PASTA=<folder> keeps each size's database there for the next run;
// VEK_BENCH_FOTOS=<folder> saves a picture of each window.
#include "BaseMedida.h"
#include "app/ModulosDados.h"
#include "core/VEKDatamodulePrincipal.h"
#include "exchange/ui/VEKExportarNotasFiscais.h"
#include "invoices/ui/VEKBuscaRemetenteDestinatario.h"
#include "invoices/ui/VEKEmissaoNota.h"
#include "platform/db/AmbienteFirebird.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/FusoHorario.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace vek;

namespace {

const QString kEmitente = QStringLiteral("E1");

// Rows of a statement read to the last value; returns the milliseconds.
double lePiso(db::Conexao &c, const QString &sql, const QList<std::pair<QString, db::Valor>> &parametros = {})
{
    QElapsedTimer t;
    t.start();
    auto tr = c.iniciaTransacao();
    db::Consulta q(*tr, sql);
    for (const auto &[n, v] : parametros)
        q.define(n, v);
    q.executa();
    qint64 linhas = 0;
    while (q.proxima()) {
        const QList<db::Valor> &l = q.linha();
        linhas += l.size() > 0;
    }
    tr->commit();
    return t.nsecsElapsed() / 1e6;
}

// Until the window has drawn what it shows.
void desenha(QWidget *w)
{
    QApplication::processEvents();
    w->grab();
    QApplication::processEvents();
}

double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// VEK_BENCH_FOTOS=<folder>: a picture of each window as it opened.
void fotografa(QWidget *w, const QString &nome)
{
    const QByteArray pasta = qgetenv("VEK_BENCH_FOTOS");
    if (!pasta.isEmpty())
        w->grab().save(QDir(QFile::decodeName(pasta)).filePath(nome + QStringLiteral(".png")));
}

struct Faixa {
    double menor = 1e18, maior = 0;
    void soma(double v)
    {
        menor = std::min(menor, v);
        maior = std::max(maior, v);
    }
    QString texto(int casas = 0) const
    {
        return menor == maior || maior == 0 ? QString::number(maior, 'f', casas)
                                            : QStringLiteral("%1-%2").arg(menor, 0, 'f', casas).arg(maior, 0, 'f', casas);
    }
};

// Types the text key by key into the search box; the slowest key.
double digitaPesquisa(TfrmEmissaoNota &j, const QString &campo, const QString &texto)
{
    auto *tipo = j.findChild<QComboBox *>(QStringLiteral("cbbCampoPesquisa"));
    auto *filtro = j.findChild<QLineEdit *>(QStringLiteral("edtValorPesquisar"));
    tipo->setCurrentIndex(tipo->findData(campo));
    emit tipo->activated(tipo->currentIndex());
    filtro->setFocus();
    filtro->clear();
    double maior = 0;
    for (const QChar ch : texto) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(filtro, ch.toLatin1());
        desenha(j.dbgrdNotasCadastradas);
        maior = std::max(maior, ms(t));
    }
    return maior;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vek::sys::leFusoHorarioUmaVez(); // as the program's main does
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int medidas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // VEK_BENCH_PASTA=<folder>: the database of each size is kept there and
    // filled only once (the windows change nothing in it).
    QTemporaryDir temporaria;
    const QByteArray guardada = qgetenv("VEK_BENCH_PASTA");
    const QString pasta = guardada.isEmpty() ? temporaria.path()
                                             : QDir(QFile::decodeName(guardada)).filePath(QString::number(n));
    qputenv("VEKOFFLINE_HOME", QFile::encodeName(pasta));
    db::configuraFirebird(pasta);
    const QString banco = QDir(pasta).filePath(QStringLiteral("Dados/VEKOFFLINE.GDB"));
    if (!QFile::exists(banco))
        bench::criaBaseMedida(banco, n, {.partes = 2000, .produtos = 5000});
    dialogs::DialogosRoteirizados roteiro;

    ModulosDados m;
    m.dm.SetCodEmitenteAtual(kEmitente);
    const dataset::Provedor provedor = m.dm.Provedor();
    db::Conexao &c = provedor.conexao();
    const QString meio = QStringLiteral("%1").arg(std::max(1, n - n / 10 + 1), 9, 10, QLatin1Char('0'));
    const QString nomeFundo = QStringLiteral("PARTE DA NOTA %1").arg(n - n / 10 + 1);

    Faixa pisoTodas, pisoPagina, pisoProcura, pisoExportar, pisoPartes;
    Faixa abre, fecha, tecla, teclaNome, antes, pico, depois, exportar, exportarMem, exportarTodas, exportarNenhuma, exportarGrupo,
        partes;
    for (int i = 0; i < medidas; ++i) {
        pisoTodas.soma(lePiso(c, QStringLiteral("SELECT * FROM NOTA_FISCAL WHERE COD_EMITENTE = :E"), {{"E", kEmitente}}));
        pisoPagina.soma(lePiso(c, QStringLiteral("SELECT FIRST 50 * FROM NOTA_FISCAL WHERE COD_EMITENTE = :E "
                                                 "ORDER BY NUMERO_NOTA"), {{"E", kEmitente}}));
        // The rows of the sender searched for, by the index the search uses.
        pisoProcura.soma(lePiso(c, QStringLiteral("SELECT SQ_NOTA_FISCAL FROM NOTA_FISCAL WHERE COD_EMITENTE = :E "
                                                  "AND UPPER(DESC_REMETENTE) STARTING WITH :V"),
                                {{"E", kEmitente}, {"V", nomeFundo}}));
        pisoExportar.soma(lePiso(c, QStringLiteral(
            "SELECT 'false' AS SELECAO, NF.NUMERO_NOTA, NF.VERSAO, S.DESC_STATUS, NF.TIPO_NOTA, NF.NATUREZA_OPER, R.DESC_REMETENTE, "
            "R.CPF_CNPJ AS CPF_CNPJ_REMET, D.DESC_DESTINATARIO, D.CPF_CNPJ AS CPF_CNPJ_DEST FROM NOTA_FISCAL NF "
            "INNER JOIN STATUS S ON S.COD_STATUS = NF.COD_STATUS "
            "INNER JOIN NF_REMETENTE R ON R.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL "
            "INNER JOIN NF_DESTINATARIO D ON D.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL "
            "WHERE NF.COD_STATUS IN (5,6,9) AND NF.COD_EMITENTE = :E ORDER BY NF.NUMERO_NOTA"), {{"E", kEmitente}}));
        pisoPartes.soma(lePiso(c, QStringLiteral(
            "SELECT A.*, B.*, D.SIGLA_UF, D.DESC_UF, C.DESC_PAIS, E.DESC_MUNICIPIO, F.DESC_TIPO_LOGRADOURO "
            "FROM REMET_DESTIN_TRANSP A INNER JOIN LOGRADOURO B ON A.COD_REMET_DEST_TRANSP = B.COD_USUARIO "
            "INNER JOIN PAIS C ON B.COD_PAIS = C.COD_PAIS INNER JOIN UF D ON B.COD_UF = D.COD_UF "
            "INNER JOIN MUNICIPIO E ON B.COD_MUNICIPIO = E.COD_MUNICIPIO "
            "INNER JOIN TIPO_LOGRADOURO F ON B.COD_TIPO_LOGRADOURO = F.COD_TIPO_LOGRADOURO "
            "ORDER BY A.DESC_REMET_DESTIN_TRANSP, A.COD_TIPO_CADASTRADO, A.CPF_CNPJ, A.INSC_ESTADUAL")));

        // The invoice window in issue mode, as the main window opens it.
        {
            QApplication::processEvents();
            const double rssAntes = bench::memoriaResidenteMb();
            bench::zeraPicoMemoria();
            QElapsedTimer t;
            t.start();
            auto j = TURXfrmAncestral::Cria<TfrmEmissaoNota>(nullptr);
            j->DefineModo(TfrmEmissaoNota::ModoEmissao);
            j->show();
            desenha(j.get());
            abre.soma(ms(t));
            fotografa(j.get(), QStringLiteral("notas"));
            if (j->dbgrdNotasCadastradas->model()->rowCount() != n) {
                std::fprintf(stderr, "a lista mostra %d notas, não %d\n", j->dbgrdNotasCadastradas->model()->rowCount(), n);
                return 1;
            }
            tecla.soma(digitaPesquisa(*j, QStringLiteral("NUMERO_NOTA"), meio));
            teclaNome.soma(digitaPesquisa(*j, QStringLiteral("DESC_REMETENTE"), nomeFundo));
            fotografa(j.get(), QStringLiteral("notas-pesquisa"));
            roteiro.responde(dialogs::Sim);
            t.restart();
            j->close();
            j.reset();
            QApplication::processEvents();
            fecha.soma(ms(t));
            antes.soma(rssAntes);
            pico.soma(bench::picoMemoriaMb() - rssAntes);
            depois.soma(bench::memoriaResidenteMb() - rssAntes);
        }
        // The export window.
        {
            const double rssAntes = bench::memoriaResidenteMb();
            QElapsedTimer t;
            t.start();
            auto j = TURXfrmAncestral::Cria<TfrmExportarNotasFiscais>(nullptr, nullptr, nullptr);
            j->show();
            desenha(j.get());
            exportar.soma(ms(t));
            fotografa(j.get(), QStringLiteral("exportacao"));
            exportarMem.soma(bench::memoriaResidenteMb() - rssAntes);
            // Every invoice chosen, then none.
            auto *todas = j->findChild<QCheckBox *>(QStringLiteral("chkTodas"));
            t.restart();
            QTest::mouseClick(todas, Qt::LeftButton, {}, QPoint(8, todas->height() / 2));
            desenha(j.get());
            exportarTodas.soma(ms(t));
            t.restart();
            QTest::mouseClick(todas, Qt::LeftButton, {}, QPoint(8, todas->height() / 2));
            desenha(j.get());
            exportarNenhuma.soma(ms(t));
            // A group over most of the list: the second invoice to the one
            // before last.
            auto *grupo = j->findChild<QCheckBox *>(QStringLiteral("chkGrupo"));
            QTest::mouseClick(grupo, Qt::LeftButton, {}, QPoint(8, grupo->height() / 2));
            j->findChild<QLineEdit *>(QStringLiteral("medtInicio"))->setText(QStringLiteral("000000002"));
            j->findChild<QLineEdit *>(QStringLiteral("medtFim"))
                ->setText(QStringLiteral("%1").arg(std::max(1, n - 1), 9, 10, QLatin1Char('0')));
            auto *selecionar = j->findChild<QToolButton *>(QStringLiteral("pspbAdicionarGrupo"));
            t.restart();
            QTest::mouseClick(selecionar, Qt::LeftButton);
            desenha(j.get());
            exportarGrupo.soma(ms(t));
            fotografa(j.get(), QStringLiteral("exportacao-grupo"));
            j->close();
        }
        // The party search for a sender of an outgoing invoice.
        {
            QElapsedTimer t;
            t.start();
            auto j = TURXfrmAncestral::Cria<TfrmBuscaRemetenteDestinatario>(nullptr);
            j->TipoBusca = busca::Remetente;
            j->TipoNota = QStringLiteral("ENTRADA");
            j->show();
            desenha(j.get());
            partes.soma(ms(t));
            fotografa(j.get(), QStringLiteral("partes"));
            j->close();
        }
    }
    std::printf("%d notas, 2000 partes, 5000 produtos; %d medidas (menor-maior)\n", n, medidas);
    std::printf("janela de notas: abre %s ms, fecha %s ms (meta <= 1000 cada)\n", qPrintable(abre.texto()),
                qPrintable(fecha.texto()));
    std::printf("  piso: todas as linhas %s ms, primeira página %s ms\n", qPrintable(pisoTodas.texto()),
                qPrintable(pisoPagina.texto()));
    std::printf("  pesquisa, tecla mais lenta: número %s ms, remetente %s ms (meta <= 100; piso da procura %s ms)\n",
                qPrintable(tecla.texto()), qPrintable(teclaNome.texto()), qPrintable(pisoProcura.texto(1)));
    std::printf("  memória: antes %s MB, pico +%s MB (meta <= 200), depois de fechada +%s MB (meta <= 50)\n",
                qPrintable(antes.texto()), qPrintable(pico.texto()), qPrintable(depois.texto()));
    std::printf("janela de exportação: abre %s ms (meta <= 1000), +%s MB; piso da lista inteira %s ms\n",
                qPrintable(exportar.texto()), qPrintable(exportarMem.texto()), qPrintable(pisoExportar.texto()));
    std::printf("  selecionar todas %s ms, desmarcar todas %s ms, grupo da 2ª à penúltima %s ms (meta <= 1000 cada)\n",
                qPrintable(exportarTodas.texto()), qPrintable(exportarNenhuma.texto()), qPrintable(exportarGrupo.texto()));
    std::printf("busca de partes: abre %s ms; piso %s ms (meta <= 3x)\n", qPrintable(partes.texto()),
                qPrintable(pisoPartes.texto(1)));
    return 0;
}
