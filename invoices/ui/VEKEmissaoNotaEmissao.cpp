// The invoice window's buttons for stored invoices and for the issue:
// "Emitir" runs TFluxoEmissaoNota on this window (through a small adapter
// that gives the flow what only the window can do); the reprints, the
// preview, the cancel and the recover ask TReimpressaoNota and then read
// the window's lists again.
#include "VEKEmissaoNota.h"
#include "invoices/EstadoEmissaoNota.h"
#include "invoices/FluxoEmissaoNota.h"
#include "invoices/ReimpressaoNota.h"
#include "invoices/TotalizadorNota.h"
#include "invoices/VEKdmItensNota.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "core/VEKUtils.h"
#include "log/Log.h"
#include "platform/dialogs/MensagemStatus.h"
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace vek;
using dataset::ConjuntoDados;

namespace {

// What the issue needs from the window, answered by the window.
class JanelaEmissao final : public TJanelaEmissaoNota {
public:
    explicit JanelaEmissao(TfrmEmissaoNota &janela) : m_j(janela) {}
    // A wait cursor the flow left on is taken off with the adapter. The virtual call is resolved
    // within this final class, and it does nothing when no override is held.
    ~JanelaEmissao() override { CursorEspera(false); }

    EstadoEmissaoNota &Estado() override { return m_j.Estado(); }
    // Goes through the same handler as the "Gravar" button, so the item gets its total, its
    // required-field check and its duplicate check here too.
    void ConfirmaItens() override { m_j.sBtnConfirmaItensNotaClick(); }
    void AtualizaRessarcimento() override { m_j.dbrgrpDESTI_IND_COOP1Click(); }
    bool DadosJanelaValidos() override { return m_j.ValidaHora(); }
    void MostraCampoFaltante(const QString &campo) override
    {
        // A missing party is named by its tab's index.
        bool ehPagina = false;
        // "3" gives page 3 when the window has more than three pages. A field name such as
        // "COD_CST" fails the conversion, and it goes to MostraCampo, as does a number outside the
        // page range.
        const int pagina = campo.toInt(&ehPagina);
        if (ehPagina && pagina >= 0 && pagina < m_j.pgc1->count())
            m_j.pgc1->setCurrentIndex(pagina);
        else
            m_j.MostraCampo(campo);
    }
    void MostraInconsistencias(const QStringList &linhas) override
    {
        m_j.mmoInconsistencias->setPlainText(linhas.join(u'\n'));
        // The memo's parents are climbed until one of them is a page of the window, and that page
        // is brought forward. An empty list only clears the text and leaves the user on the
        // current page.
        if (!linhas.isEmpty())
            for (QWidget *p = m_j.mmoInconsistencias; p; p = p->parentWidget())
                if (m_j.abas.contains(p))
                    m_j.pgc1->setCurrentWidget(p);
    }
    bool GravaNota() override { return m_j.GravaNota(); }
    void AcaoGravar() override { m_j.actdbAncestralGravarExecute(); }
    void LiberaCamposObrigatorios() override { m_j.LiberaCamposObrigatorios(); }
    void AbreTabelas() override { m_j.AbreTabelas(); }
    void ReabreListas() override { m_j.ReabreListas(); }
    void HabilitaRecuperacao() override { m_j.HabilitaRecuperacao(); }
    void FechaJanela() override { m_j.close(); }
    void HabilitaEmitir(bool habilitado) override { m_j.sBtnEmitirNota->setEnabled(habilitado); }
    void CursorEspera(bool espera) override
    {
        // One override of our own at most, so the flow's repeated calls balance.
        if (espera && !m_cursor)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (!espera && m_cursor)
            QApplication::restoreOverrideCursor();
        else
            return;
        m_cursor = espera;
    }
    void FocaBarraBotoes() override { m_j.pgc1->setFocus(); }
    void MostraStatus(const QString &texto, int ms) override
    {
        dialogs::mostraMensagemStatus(texto);
        // Hidden later without holding the user.
        QTimer::singleShot(ms, [] { dialogs::mostraMensagemStatus(QString()); });
    }

private:
    // Not owned: the window holds this adapter in m_janelaEmissao, so the reference points back at
    // the owner.
    TfrmEmissaoNota &m_j;
    // True while this adapter has an override cursor of its own on the application's stack.
    bool m_cursor = false;
};

} // namespace

// Built on first use and kept for later issues. The adapter has to exist first because the flow is
// constructed on it.
TFluxoEmissaoNota &TfrmEmissaoNota::FluxoEmissao()
{
    if (!m_fluxo) {
        m_janelaEmissao = std::make_unique<JanelaEmissao>(*this);
        m_fluxo = std::make_unique<TFluxoEmissaoNota>(*m_janelaEmissao);
    }
    return *m_fluxo;
}

// The three outputs are written only when the result is true. A closed or empty set, or one being
// edited, counts as no selection, so an unfinished draft is not offered for reprint or cancel.
bool TfrmEmissaoNota::notaSelecionada(QString &numero, QString &serie, QString &sq) const
{
    const ConjuntoDados *n = Conjunto();
    if (!n || !n->ativo() || n->vazio() || n->emEdicao())
        return false;
    numero = n->valor(QStringLiteral("NUMERO_NOTA")).texto().trimmed();
    serie = n->valor(QStringLiteral("SERIE_NOTA")).texto().trimmed();
    sq = n->valor(QStringLiteral("SQ_NOTA_FISCAL")).texto().trimmed();
    return true;
}

// Filters the list again for the window's mode, goes back to the invoice with the given key and
// sets the buttons by whether any invoice is listed. Callers pass the key because the filter is
// applied anew before the search.
void TfrmEmissaoNota::recarregaListaModo(const QString &sq)
{
    // Cancel mode lists issued and cancelled invoices; consult mode its own set.
    if (TdmNotaFiscal *nf = dmNotaFiscal())
        nf->FiltraNotas(m_modo == ModoCancelamento ? 2 : m_modo == ModoConsulta ? 3 : 0, {}, {});
    ConjuntoDados *n = Conjunto();
    const bool temNotas = n && n->ativo() && !n->vazio();
    // An empty key skips the search and leaves the position as the filter set it.
    if (temNotas && !sq.isEmpty())
        n->localiza(QStringLiteral("SQ_NOTA_FISCAL"), sq);
    habilitaBotoesNotaGravada(temNotas);
    sBtnConsultaNotaFiscal->setEnabled(temNotas);
    HabilitaRecuperacao();
}

// ---------------------------------------------------------------- issue

void TfrmEmissaoNota::sBtnEmitirNotaClick()
{
    Guarda("{3C7E9A15-2B4D-4F68-9A1C-5E0D7B3F2A64}", [this] {
        // Copied before the issue runs, so the invoice can be found in the list whatever the flow
        // leaves in SQNotaAtual.
        const QString sq = m_estado->SQNotaAtual;
        const TFluxoEmissaoNota::Resultado r = FluxoEmissao().Emite();
        using R = TFluxoEmissaoNota::Resultado;
        // A failed print is among these results because the invoice is stored by then. With any
        // other result the list is left alone and only the window's state is refreshed.
        if (r == R::Emitida || r == R::EmitidaImpressa || r == R::EmitidaEmArquivo || r == R::FalhaImpressao
            || r == R::ApenasSalva) {
            // Back on the list, on the invoice just stored.
            if (!escrevendo())
                recarregaListaModo(sq);
        }
        AtualizaEstado();
    });
}

// ---------------------------------------------------------------- reprint, consult, cancel

void TfrmEmissaoNota::sBtnReimprimirNFClick()
{
    QString numero, serie, sq;
    if (!notaSelecionada(numero, serie, sq))
        return;
    Guarda("{4D8FAB26-3C5E-4079-AB2D-6F1E8C4A3B75}", [&] { TReimpressaoNota().ReimprimeNota(numero, serie); });
    Guarda("{4D8FAB26-3C5E-4079-AB2D-6F1E8C4A3B75}", [&] {
        // The lists are reopened before the mode's filter is applied. The key was read before the
        // reprint, so the selection can be put back on the same invoice.
        ReabreListas();
        recarregaListaModo(sq);
    });
}

void TfrmEmissaoNota::sBtnReimprimirDAEClick()
{
    QString numero, serie, sq;
    if (!notaSelecionada(numero, serie, sq))
        return;
    Guarda("{5E90BC37-4D6F-418A-BC3E-7029D95B4C86}", [&] { TReimpressaoNota().ReimprimeDAE(numero, serie); });
    Guarda("{5E90BC37-4D6F-418A-BC3E-7029D95B4C86}", [&] {
        ReabreListas();
        recarregaListaModo(sq);
    });
}

void TfrmEmissaoNota::sBtnConsultaNotaFiscalClick()
{
    QString numero, serie, sq;
    if (!notaSelecionada(numero, serie, sq))
        return;
    // Unlike the two reprints, consulting is not followed by a reload, so the list and its
    // position stay as they are.
    Guarda("{6FA1CD48-5E70-429B-CD4F-813AEA6C5D97}", [&] { TReimpressaoNota().ConsultaNota(numero, serie); });
}

void TfrmEmissaoNota::sBtnCancelarNotaEmitidaClick()
{
    // Moving the focus makes the box being typed in lose it, so its leave handling runs before the
    // selection is read.
    pgc1->setFocus();
    QString numero, serie, sq;
    if (!notaSelecionada(numero, serie, sq))
        return;
    Guarda("{70B2DE59-6F81-43AC-DE50-924BFB7D6EA8}", [&] {
        using C = TReimpressaoNota::Cancelamento;
        const C r = TReimpressaoNota().CancelaNota(numero, serie);
        // Only these two results reload the list. After any other the user stays on the same row.
        if (r == C::Cancelada || r == C::Alterada)
            recarregaListaModo(sq);
    });
}

// ---------------------------------------------------------------- recover

void TfrmEmissaoNota::btnRecuperarNotaClick()
{
    // Disabled while the checks and the copy run, so a second click cannot start another recovery.
    // The end of the method decides whether it comes back.
    btnRecuperarNota->setEnabled(false);
    Guarda("{81C3EF6A-7092-44BD-EF61-A35C0C8E7FB9}", [this] {
        const QString numero = TReimpressaoNota::NumeroRecuperacao(medtRecuperaNota->text());
        // The returns below leave only the lambda, so the button handling after it still runs. An
        // earlier version ends quietly, while the other refusals put the cursor back in the number
        // box.
        switch (TReimpressaoNota().VerificaRecuperacao(numero)) {
        case TReimpressaoNota::Recuperacao::Permitida:
            break;
        case TReimpressaoNota::Recuperacao::VersaoAnterior:
            return;
        default:
            if (medtRecuperaNota->isEnabled())
                medtRecuperaNota->setFocus();
            return;
        }
        RecuperaNota(numero);
    });
    HabilitaRecuperacao();
    // Refused: the button is offered again; recovered: writing disables it.
    if (!escrevendo())
        btnRecuperarNota->setEnabled(true);
}

void TfrmEmissaoNota::medtRecuperaNotaExit()
{
    const QString numero = TReimpressaoNota::NumeroRecuperacao(medtRecuperaNota->text());
    // The number is shown in the form the recovery uses. Text that yields no number is left as
    // typed.
    if (!numero.isEmpty())
        medtRecuperaNota->setText(numero);
}

// Copies a stored invoice into a new draft under a fresh key and prepares the window for writing.
// The result becomes true on the last step, so a refusal returns false.
bool TfrmEmissaoNota::RecuperaNota(const QString &numero)
{
    bool recuperou = false;
    Guarda("{92D4F07B-81A3-45CE-F072-B46D1D9F80CA}", [&] {
        // The party objects of the previous invoice go first; CriaObjetosPartes makes new ones
        // once the copy has arrived.
        m_estado->LiberaObjetosPartes();
        m_estado->EdicaoEmAndamento = true;
        // The key must be set before AbreTabelas, which opens the working sets for it, and before
        // the copy, which is written under it.
        m_estado->SQNotaAtual = RetornaGUID();
        // The working sets of the new key (empty) receive the copy.
        AbreTabelas();
        // A refused copy undoes the preparation: the key and the editing flag are cleared and the
        // ordinary lists are opened again.
        if (!TReimpressaoNota().RecuperaNota(numero, m_estado->SQNotaAtual)) {
            m_estado->SQNotaAtual.clear();
            m_estado->EdicaoEmAndamento = false;
            ReabreListas();
            return;
        }
        AtualizaEstado();
        DesabilitaPesquisa();
        LiberaCamposObrigatorios();
        m_estado->CriaObjetosPartes();
        espelhaIdentificacao();
        preparaAbas(false);
        ConjuntoDados *n = Conjunto();
        // The departure time is put in its box by hand from the HORA field of the copied invoice.
        jvtmdtHoraSaida->setText(n->valor(QStringLiteral("HORA")).texto().trimmed());
        AjustaCampoGTA();
        AjustaCampoLicencaAmbiental();
        habilitaBotoesNotaGravada(false);
        medtRecuperaNota->clear();
        m_estado->ItensConfirmados = true;
        LiberaCamposObrigatorios();
        recuperou = true;
    });
    HabilitaRecuperacao();
    return recuperou;
}
