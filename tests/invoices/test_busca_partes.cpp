// The party search window on a real database: what each kind of search
// lists (names and codes with apostrophes among them), the pick by
// double-click, leaving without a pick, and a party registered from the
// window listed at once.
#include "AmbienteNotas.h"
#include "invoices/ui/VEKBuscaRemetenteDestinatario.h"
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace testes;

namespace {

const QString kJuridica = u"PESSOA JURÍDICA INSCRITA EM VELMORA"_s;

// The fixture's parties: two senders/recipients of different
// identification types and two carriers; codes and names with apostrophes.
struct Cadastro {
    QString ana, bruno, carla, diego;
    explicit Cadastro(AmbienteNotas &a)
    {
        ana = a.d->parte({.codEmitente = a.emi, .codigo = u"ANA'1"_s, .nome = u"ANA D'ÁVILA"_s});
        bruno = a.d->parte({.codEmitente = a.emi,
                            .identificacao = u"PRODUTOR RURAL PESSOA FÍSICA"_s,
                            .cpfCnpj = u"52998224725"_s,
                            .nome = u"BRUNO"_s});
        carla = a.d->parte({.codEmitente = a.emi, .codigo = u"COD'CARLA"_s, .tipoCadastrado = 2,
                            .nome = u"CARLA TRANSPORTES"_s});
        diego = a.d->parte({.codEmitente = a.emi, .tipoCadastrado = 2, .nome = u"DIEGO O'NEILL TRANSPORTES"_s});
    }
};

QStringList nomesListados(TfrmBuscaRemetenteDestinatario &j)
{
    QStringList r;
    const auto *m = j.dbgrdRemetenteDestinatarioTransportador->model();
    for (int i = 0; i < m->rowCount(); ++i)
        r << m->index(i, 0).data().toString();
    return r;
}

// The window offscreen as a picture, when VEK_FOTOS names a folder.
void fotografa(QWidget &janela, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("VEK_FOTOS");
    if (pasta.isEmpty())
        return;
    QCoreApplication::processEvents();
    janela.grab().save(pasta + u'/' + nome + u".png"_s);
}

} // namespace

class TestBuscaPartes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    void porTipo_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("tipoNota");
        QTest::addColumn<QString>("identificacao");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<int>("ajuda");
        QTest::addColumn<QStringList>("nomes");
        const QStringList todos{u"ANA D'ÁVILA"_s, u"BRUNO"_s};
        const QStringList ana{u"ANA D'ÁVILA"_s};
        QTest::newRow("remetente, saída") << 1 << u"SAÍDA"_s << kJuridica << u"REMETENTE"_s << 18 << ana;
        QTest::newRow("remetente, entrada") << 1 << u"ENTRADA"_s << kJuridica << u"REMETENTE"_s << 18 << todos;
        QTest::newRow("destinatário, saída") << 2 << u"SAÍDA"_s << kJuridica << u"DESTINATÁRIO"_s << 22 << todos;
        QTest::newRow("destinatário, entrada") << 2 << u"ENTRADA"_s << kJuridica << u"DESTINATÁRIO"_s << 22 << ana;
        // A requester type that would break a filter text lists nothing.
        QTest::newRow("identificação com apóstrofo")
            << 1 << u"SAÍDA"_s << u"X' OR '1'='1"_s << u"REMETENTE"_s << 18 << QStringList();
        QTest::newRow("partes da nota") << 3 << u"SAÍDA"_s << kJuridica << u"TRANSPORTADOR"_s << 10
                                        << QStringList{u"ANA D'ÁVILA"_s, u"CARLA TRANSPORTES"_s};
        QTest::newRow("transportadores") << 4 << u"SAÍDA"_s << kJuridica << u"TRANSPORTADOR"_s << 10
                                         << QStringList{u"CARLA TRANSPORTES"_s, u"DIEGO O'NEILL TRANSPORTES"_s};
    }
    void porTipo()
    {
        QFETCH(int, tipo);
        QFETCH(QString, tipoNota);
        QFETCH(QString, identificacao);
        AmbienteNotas a;
        Cadastro c(a);
        auto j = TURXfrmAncestral::Cria<TfrmBuscaRemetenteDestinatario>();
        j->TipoBusca = tipo;
        j->TipoNota = tipoNota;
        j->TipoIdentificacao = identificacao;
        j->CodigoParte1 = c.ana;
        j->CodigoParte2 = c.carla;
        j->show();
        QTEST(nomesListados(*j), "nomes");
        auto *m = j->dbgrdRemetenteDestinatarioTransportador->model();
        QTEST(m->headerData(0, Qt::Horizontal).toString(), "titulo");
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), u"CPF / CNPJ"_s);
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), u"INSC. ESTADUAL"_s);
        QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), u"LOGRADOURO"_s);
        QTEST(j->dbgrdRemetenteDestinatarioTransportador->property("HelpContext").toInt(), "ajuda");
        // The name, what the user looks for, takes the spare width; every title whole.
        QCoreApplication::processEvents();
        const QHeaderView *h = j->dbgrdRemetenteDestinatarioTransportador->horizontalHeader();
        for (int i = 0; i < 4; ++i) {
            QVERIFY(h->sectionSize(i) >= h->sectionSizeHint(i));
            if (i > 0)
                QVERIFY(h->sectionSize(0) > h->sectionSize(i));
        }
        QVERIFY(!j->pnlBaseBotosAncestralVEK->isVisible());
        // Only the searched list is read (each is a join over the register),
        // beside the senders the window's creation reads.
        QVERIFY(a.rem.cdsRemetente.ativo());
        QCOMPARE(a.dest.cdsDestinatario.ativo(), tipo == 2);
        QCOMPARE(a.transp.cdsTransportador.ativo(), tipo >= 3);
        if (tipo == 1 && tipoNota == u"ENTRADA"_s) {
            j->resize(1024, 480);
            fotografa(*j, u"busca-remetente"_s);
        }
        j->close();
    }

    // Only a double-click picks: the row becomes the dataset's current one.
    void duploClique()
    {
        AmbienteNotas a;
        Cadastro c(a);
        auto j = TURXfrmAncestral::Cria<TfrmBuscaRemetenteDestinatario>();
        j->TipoBusca = 4;
        j->show();
        QTableView *g = j->dbgrdRemetenteDestinatarioTransportador;
        const QRect linha = g->visualRect(g->model()->index(1, 0));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, linha.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, linha.center());
        QCOMPARE(j->result(), int(QDialog::Accepted));
        QVERIFY(j->ParteSelecionada());
        QVERIFY(!j->isVisible());
        QCOMPARE(a.transp.cdsTransportador.valor(u"DESC_TRANSPORTADOR"_s).texto(), u"DIEGO O'NEILL TRANSPORTES"_s);
        QCOMPARE(a.transp.cdsTransportador.valor(u"COD_REMET_DEST_TRANSP"_s).texto(), c.diego);
    }

    // A row selected but the window closed: no pick.
    void fechaSemEscolher()
    {
        AmbienteNotas a;
        Cadastro c(a);
        auto j = TURXfrmAncestral::Cria<TfrmBuscaRemetenteDestinatario>();
        j->TipoBusca = 2;
        j->TipoNota = u"SAÍDA"_s;
        j->show();
        QTableView *g = j->dbgrdRemetenteDestinatarioTransportador;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(1, 0)).center());
        QCOMPARE(a.dest.cdsDestinatario.valor(u"DESC_DESTINATARIO"_s).texto(), u"BRUNO"_s);
        QTest::keyClick(j.get(), Qt::Key_Escape);
        QVERIFY(!j->isVisible());
        QCOMPARE(j->result(), int(QDialog::Rejected));
        QVERIFY(!j->ParteSelecionada());
    }

    // A party registered through the register button is listed at once.
    void cadastroPeloBotao()
    {
        AmbienteNotas a;
        Cadastro c(a);
        auto j = TURXfrmAncestral::Cria<TfrmBuscaRemetenteDestinatario>();
        j->TipoBusca = 1;
        j->TipoNota = u"ENTRADA"_s;
        int aberturas = 0;
        j->AbreCadastroPartes = [&](QWidget *pai) {
            QCOMPARE(pai, j.get());
            ++aberturas;
            a.d->parte({.codEmitente = a.emi, .nome = u"ELISA D'ARC"_s});
        };
        j->show();
        QCOMPARE(nomesListados(*j).size(), 2);
        QTest::mouseClick(j->btn1, Qt::LeftButton);
        QCOMPARE(aberturas, 1);
        QCOMPARE(nomesListados(*j), (QStringList{u"ANA D'ÁVILA"_s, u"BRUNO"_s, u"ELISA D'ARC"_s}));
        QCOMPARE(j->btn1->toolTip(), u"Cadastro de Remetente / Destinatário / Transportador"_s);
        j->close();
    }
};

QTEST_MAIN(TestBuscaPartes)
#include "test_busca_partes.moc"
