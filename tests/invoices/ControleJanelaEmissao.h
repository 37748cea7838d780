#pragma once
// The invoice window driven as a person would, by object names: tabs made
// current before a control is used, clicks on buttons and option
// indicators, typing, combo choices, the party search and the item editor.
// A fixture derives from it and owns the window (`j`).
#include "Digitacao.h"
#include "invoices/ui/VEKBuscaRemetenteDestinatario.h"
#include "invoices/ui/VEKEmissaoNota.h"
#include "platform/dataset/ConjuntoDados.h"
#include <QApplication>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace testes {

struct ControleJanelaEmissao {
    std::unique_ptr<TfrmEmissaoNota> j;

    virtual ~ControleJanelaEmissao() = default;

    template <class T = QWidget>
    T *w(const QString &nome) const
    {
        T *r = j->findChild<T *>(nome);
        if (!r)
            qWarning("sem controle %s", qPrintable(nome));
        return r;
    }
    // The control's tab made current, as a user would before clicking.
    void mostraAba(QWidget *c)
    {
        for (QWidget *p = c; p; p = p->parentWidget())
            if (j->abas.contains(p))
                j->pgc1->setCurrentWidget(p);
    }
    void clica(const QString &nome)
    {
        mostraAba(w(nome));
        QTest::mouseClick(w<QToolButton>(nome), Qt::LeftButton);
    }
    // The option of a group, clicked on its indicator.
    void escolhe(const QString &grupo, int item)
    {
        auto *g = w(grupo);
        mostraAba(g);
        QRadioButton *b = g->findChildren<QRadioButton *>().at(item);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    // The box's text replaced by typing (the box keeps the focus).
    virtual void digita(const QString &nome, const QString &texto)
    {
        auto *e = w<QLineEdit>(nome);
        mostraAba(e);
        digitaTexto(e, texto);
    }
    // Focus elsewhere: the box's exit runs.
    void sai() { j->pgc1->setFocus(); }
    // A choice of a combo by its shown text, as a click (optionally after
    // entering the combo).
    void escolheTexto(const QString &nome, const QString &texto, Qt::MatchFlags modo = Qt::MatchExactly,
                      bool entra = false)
    {
        auto *c = w<QComboBox>(nome);
        mostraAba(c);
        if (entra)
            c->setFocus();
        const int i = c->findText(texto, modo);
        QVERIFY2(i >= 0, qPrintable(nome + QStringLiteral(": ") + texto));
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    // A choice from the combo's open list as a user makes it: a click on
    // the closed box enters it and opens the list, then a click on the
    // item; or the box entered with Tab, its list opened with F4, the item
    // reached with the arrow keys and taken with Enter.
    void escolheNaLista(const QString &nome, const QString &texto, bool teclado = false)
    {
        auto *c = w<QComboBox>(nome);
        mostraAba(c);
        QAbstractItemView *v = c->view();
        if (teclado) {
            c->setFocus(Qt::TabFocusReason);
            QTest::keyClick(c, Qt::Key_F4);
        } else {
            QTest::mouseClick(c, Qt::LeftButton);
        }
        QTRY_VERIFY(v->isVisible());
        const int i = c->findText(texto, Qt::MatchStartsWith);
        QVERIFY2(i >= 0, qPrintable(nome + QStringLiteral(": ") + texto));
        const QModelIndex indice = v->model()->index(i, c->modelColumn(), v->rootIndex());
        if (teclado) {
            QTest::keyClick(v, Qt::Key_Home);
            for (int k = 0; k < i; ++k)
                QTest::keyClick(v, Qt::Key_Down);
            QCOMPARE(v->currentIndex().row(), i);
            QTest::keyClick(v, Qt::Key_Return);
        } else {
            v->scrollTo(indice);
            const QPoint ponto = v->visualRect(indice).center();
            QTest::mouseMove(v->viewport(), ponto);
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, ponto);
        }
        QTRY_VERIFY(!v->isVisible());
    }
    // A day picked in the date box's calendar: a click on the box's arrow
    // opens it, a click on the day takes it.
    void escolheNoCalendario(const QString &nome, const QDate &dia)
    {
        auto *c = w<QDateEdit>(nome);
        mostraAba(c);
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(c->width() - 6, c->height() / 2));
        QCalendarWidget *calendario = c->calendarWidget();
        QTRY_VERIFY(calendario->isVisible());
        QCOMPARE(calendario->monthShown(), dia.month());
        auto *vista = calendario->findChild<QTableView *>();
        QVERIFY(vista);
        QModelIndex celula;
        const QAbstractItemModel *m = vista->model();
        for (int l = 0; l < m->rowCount() && !celula.isValid(); ++l)
            for (int k = 0; k < m->columnCount(); ++k) {
                const QModelIndex i = m->index(l, k);
                // The day of the month shown (the days around it are out of the box's range).
                if (i.data().toString() == QString::number(dia.day()) && (i.flags() & Qt::ItemIsEnabled)) {
                    celula = i;
                    break;
                }
            }
        QVERIFY2(celula.isValid(), qPrintable(dia.toString()));
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(celula).center());
        QTRY_VERIFY(!calendario->isVisible());
    }
    // The day typed into the date box entered with Tab (its day selected).
    void digitaDia(const QString &nome, const QString &dia)
    {
        auto *c = w<QDateEdit>(nome);
        mostraAba(c);
        c->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(c, dia);
    }
    // A click on another control: the focus leaves the one that had it.
    void clicaEm(const QString &nome)
    {
        QWidget *outro = w(nome);
        mostraAba(outro);
        QTest::mouseClick(outro, Qt::LeftButton, {}, QPoint(4, outro->height() / 2));
    }
    // The party search picks the row of that code.
    void buscaEscolhe(const QString &botao, const QString &codigo)
    {
        j->ExecutaBusca = [codigo](TfrmBuscaRemetenteDestinatario &busca) {
            busca.show();
            return busca.ConjuntoBuscado()->localiza(QStringLiteral("COD_REMET_DEST_TRANSP"), codigo);
        };
        clica(botao);
        // The search window took the activation with it (its closing is
        // handled first, so it cannot take it again later).
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(j.get());
    }
    // An item through the editor: choices set on the working set, amounts
    // typed, then "Gravar".
    void item(vek::dataset::ConjuntoDados &itens, const QString &descricao, const QString &quantidade,
              const QString &unitario)
    {
        clica(QStringLiteral("sBtnAdicionaItensNota"));
        QVERIFY(itens.emEdicao());
        itens.defineValor(QStringLiteral("COD_GRUPO"), 1);
        itens.defineValor(QStringLiteral("DESC_ITEM"), descricao);
        itens.defineValor(QStringLiteral("COD_ORIGEM"), 0);
        itens.defineValor(QStringLiteral("SIGLA_UND"), QStringLiteral("UN"));
        itens.defineValor(QStringLiteral("COD_CST"), 0);
        itens.defineValor(QStringLiteral("COD_ALIQ_ICMS_ITEM"), 2);
        itens.defineValor(QStringLiteral("COD_BS_CALC_REDUZ_ITEM"), 53);
        itens.defineValor(QStringLiteral("COD_CRED_PRESUMIDO_ITEM"), 54);
        digita(QStringLiteral("dbedtQuantidade"), quantidade);
        digita(QStringLiteral("dbedtValor_Unitario"), unitario);
        sai();
        clica(QStringLiteral("sBtnConfirmaItensNota"));
    }
};

} // namespace testes
