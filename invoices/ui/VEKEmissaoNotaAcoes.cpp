// The invoice window's record actions: include (with its gates), edit,
// delete, cancel of editing, closing, saving a draft, the operation-code
// list, the note-type list of a micro-entrepreneur, the GTA and licence
// boxes, the search box's number filter. The invoice is stored only as a
// whole (header, parties and items in one unit) through the issue rules;
// nothing is written while it is being typed.
#include "VEKEmissaoNota.h"
#include "GrupoOpcoes.h"
#include "VEKEmissaoNotaComum.h"
#include "invoices/CalculoNota.h"
#include "invoices/EstadoEmissaoNota.h"
#include "invoices/InclusaoNota.h"
#include "invoices/NotaAlterada.h"
#include "invoices/RegrasTransporte.h"
#include "invoices/VEKEmissaoNotaRN.h"
#include "invoices/VEKdmDestinatario.h"
#include "invoices/VEKdmItensNota.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "invoices/VEKdmRemetente.h"
#include "invoices/VEKdmTransportador.h"
#include "core/Relogio.h"
#include "core/VEKUtils.h"
#include "invoices/VEKValidaEmissaoNota.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKExceptions.h"
#include "core/VEKobjNotaFiscal.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "registers/VEKdmCFOP.h"
#include "registers/VEKdmTipoNotaFiscal.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using namespace vek;
using dataset::ConjuntoDados;

namespace {

const QString kPerguntaCancelar = QStringLiteral("Deseja CANCELAR a INCLUSÃO/EDIÇÃO da nota fiscal?");

// The questions that drop the invoice being typed or close the window: Enter
// (a key pressed out of habit) must not choose the answer that loses work.
dialogs::Botao perguntaNao(const QString &texto)
{
    return dialogs::MessageDlg(texto, dialogs::Tipo::Aviso, dialogs::Sim | dialogs::Nao, dialogs::Nao);
}
const QString kPendenciasItens = QStringLiteral(
    "Existem pendências com a inclusão dos Produtos/Serviços. Gentileza verificar antes de concluir com a emissão da nota.");

ConjuntoDados *itensNota() { return dmItensNota() ? &dmItensNota()->cdsItens_Nota : nullptr; }

QList<ConjuntoDados *> copiasPartes()
{
    QList<ConjuntoDados *> r;
    if (dmRemetente())
        r << &dmRemetente()->cdsRemetenteNF;
    if (dmDestinatario())
        r << &dmDestinatario()->cdsDestinatarioNF;
    if (dmTransportador())
        r << &dmTransportador()->cdsTransportadorNF;
    return r;
}

QList<TdmCopiaParte *> modulosPartes()
{
    QList<TdmCopiaParte *> r;
    for (TdmCopiaParte *m : {static_cast<TdmCopiaParte *>(dmRemetente()), static_cast<TdmCopiaParte *>(dmDestinatario()),
                             static_cast<TdmCopiaParte *>(dmTransportador())})
        if (m)
            r << m;
    return r;
}

// Drops the row being typed and every change not yet stored.
void descarta(ConjuntoDados *c)
{
    if (!c || !c->ativo())
        return;
    if (c->emEdicao())
        c->cancela();
    if (c->quantidadeAlteracoes() > 0)
        c->cancelaAtualizacoes();
}

int chaveDe(const db::Valor &v) { return v.ehNulo() ? 0 : int(v.inteiro()); }

} // namespace

// ---------------------------------------------------------------- wiring

void TfrmEmissaoNota::ligaAcoes()
{
    connect(sBtnGravar, &QToolButton::clicked, this, [this] { sBtnGravarClick(); });
    // Issue, reprint, cancel, consult and recover: VEKEmissaoNotaEmissao.cpp.
    connect(sBtnEmitirNota, &QToolButton::clicked, this, [this] { sBtnEmitirNotaClick(); });
    connect(sBtnReimprimirNF, &QToolButton::clicked, this, [this] { sBtnReimprimirNFClick(); });
    connect(sBtnReimprimirDAE, &QToolButton::clicked, this, [this] { sBtnReimprimirDAEClick(); });
    connect(sBtnCancelarNotaEmitida, &QToolButton::clicked, this, [this] { sBtnCancelarNotaEmitidaClick(); });
    connect(sBtnConsultaNotaFiscal, &QToolButton::clicked, this, [this] { sBtnConsultaNotaFiscalClick(); });
    connect(btnRecuperarNota, &QToolButton::clicked, this, [this] { btnRecuperarNotaClick(); });

    auto *cfop = findChild<QComboBox *>(QStringLiteral("dblkcbbDESC_CFOP"));
    cfop->installEventFilter(this);
    connect(cfop, &QComboBox::activated, this,
            [this] { Guarda("{4B0E7C52-1A9D-4F3E-8C61-2D5A7B9E0F14}", [this] { dblkcbbDESC_CFOPClick(); }); });
    auto *natureza = findChild<QComboBox *>(QStringLiteral("dblkcbxNaturezaOperacao"));
    connect(natureza, &QComboBox::activated, this,
            [this] { Guarda("{5C1F8D63-2BAE-4041-9D72-3E6B8CAF1025}", [this] { dblkcbxNaturezaOperacaoClick(); }); });
    connect(cbbCampoPesquisa, &QComboBox::activated, this,
            [this] { Guarda("{6D209E74-3CBF-4152-AE83-4F7C9DB02136}", [this] { cbbCampoPesquisaClick(); }); });
    edtValorPesquisar->installEventFilter(this);
    JvDBDateEdit1->installEventFilter(this);
    medtRecuperaNota->installEventFilter(this);
}

bool TfrmEmissaoNota::filtraAcoes(QObject *objeto, QEvent *evento)
{
    if (objeto == edtValorPesquisar && evento->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        // The number is searched by its digits: the separator would never match.
        if (tecla->text() == QLatin1String(".") && cbbCampoPesquisa->currentIndex() == 0
            && cbbCampoPesquisa->currentData().toString() == QLatin1String("NUMERO_NOTA")) {
            dialogs::MessageDlg(kMensagemPontoNumero, dialogs::Tipo::Informacao, dialogs::Ok);
            return true;
        }
    } else if (evento->type() == QEvent::FocusIn && objeto->objectName() == QLatin1String("dblkcbbDESC_CFOP")) {
        // Only the user entering the box filters the codes. The focus that
        // the box's own list gives back as it closes comes before the
        // choice is written: filtering then would drop the row just picked.
        // Nor does the window coming back to the front (a message closed)
        // enter the box.
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(evento)->reason();
        if (motivo != Qt::PopupFocusReason && motivo != Qt::ActiveWindowFocusReason)
            Guarda("{7E31AF85-4DC0-4263-BF94-508DAEC13247}", [this] { dblkcbbDESC_CFOPEnter(); });
    } else if (evento->type() == QEvent::FocusOut && objeto == JvDBDateEdit1) {
        Guarda("{8F42B096-5ED1-4374-80A5-619EBFD24358}", [this] { JvDBDateEdit1Exit(); });
    } else if (evento->type() == QEvent::FocusOut && objeto == medtRecuperaNota) {
        Guarda("{A3E5F18C-92B4-46DF-8183-C57E2EAF91DB}", [this] { medtRecuperaNotaExit(); });
    }
    return false;
}

// ---------------------------------------------------------------- include, edit, delete

void TfrmEmissaoNota::actdbAncestralIncluirExecute()
{
    Guarda("{A0537C1A-6F0E-4485-91B6-72AFC0E35469}", [this] {
        try {
            m_estado->LiberaObjetosPartes();
            ReabreListas();
            m_estado->CriaObjetosPartes();
            m_estado->EdicaoEmAndamento = false;
            TdmPrincipal *dm = dmPrincipal();
            const TInclusaoNotaRN::Avaliacao a = TInclusaoNotaRN().Avalia(dm ? dm->CodEmitenteAtual() : QString());
            for (const QString &aviso : a.avisos)
                dialogs::MessageDlg(aviso, dialogs::Tipo::Aviso, dialogs::Ok);
            if (!a.erro.isEmpty())
                dialogs::MessageDlg(a.erro, dialogs::Tipo::Erro, dialogs::Ok);
            if (a.permitida)
                iniciaNovaNota();
        } catch (const EObjetoInvalido &e) {
            VEK_LOG_ERRO("{A0537C1A-6F0E-4485-91B6-72AFC0E35469}", e.TextoCompleto());
            dialogs::MessageDlg(e.TextoCompleto(), dialogs::Tipo::Erro, dialogs::Ok);
        }
    });
    HabilitaRecuperacao();
}

// The new row: the emitter unit's data, today, internal circulation, draft
// status under a new key; then the tabs for writing.
void TfrmEmissaoNota::iniciaNovaNota()
{
    LiberaCamposObrigatorios();
    // No transaction is held while the invoice is typed: the save stores it
    // whole in a unit of its own.
    TURXfrmAncestral::actdbAncestralIncluirExecute();
    DesabilitaPesquisa();
    ConjuntoDados *n = Conjunto();
    TEmissaoNotaRN rn;
    rn.PreencheDadosEmitente();
    n->defineValor(QStringLiteral("DATA_EMISSAO"), vek::agora());
    n->defineValor(QStringLiteral("DESC_TIPO_CIRC"), QStringLiteral("INTERNA"));
    // Leaving today unless the user picks another day.
    if (n->valor(QStringLiteral("DATA_SAIDA_ENTRADA")).ehNulo())
        n->defineValor(QStringLiteral("DATA_SAIDA_ENTRADA"), vek::hoje());
    LimpaEdits();
    m_estado->SQNotaAtual = RetornaGUID();
    rn.IniciaNovaNota(m_estado->SQNotaAtual);
    for (TRemetDestinTransp *p : {m_estado->ObjRemetente.get(), m_estado->ObjDestinatario.get(),
                                  m_estado->ObjTransportador.get()})
        if (p)
            p->setSqNotaFiscal(m_estado->SQNotaAtual);
    n->defineValor(QStringLiteral("DESTI_IND_COOP"), transporte::kNao);
    n->defineValor(QStringLiteral("RESSARC_CRDTO_PRESUMIDO"), transporte::kNao);
    PreparaEscrita(true);
    n->defineValor(QStringLiteral("COD_STATUS"), 4);
    if (auto *e = findChild<QLineEdit *>(QStringLiteral("edtTipoCirculacao")))
        e->setText(QStringLiteral("INTERNA"));
    AjustaCampoGTA();
    AjustaCampoLicencaAmbiental();
    habilitaBotoesNotaGravada(false);
    HabilitaRecuperacao();
    LiberaCamposObrigatorios();
    n->defineValor(QStringLiteral("NUMERO_NOTA"), db::Valor());
    n->defineValor(QStringLiteral("SERIE_NOTA"), db::Valor());
}

void TfrmEmissaoNota::actdbAncestralEditarExecute()
{
    Guarda("{B1648D2B-7A1F-4596-A2C7-83B0D1F4657A}", [this] {
        try {
            TdmPrincipal *dm = dmPrincipal();
            if (dm && !TValidaEmissaoNota().ExisteSequenciaDisponivel(dm->CodEmitenteAtual()))
                dialogs::MessageDlg(TInclusaoNotaRN::kMensagemSemNumeroLivre, dialogs::Tipo::Aviso, dialogs::Ok);
            ConjuntoDados *n = Conjunto();
            if (!n || !n->ativo() || n->vazio() || !TEmissaoNotaRN().NotaApenasSalva()) {
                dialogs::MessageDlg(QStringLiteral("NÃO É PERMITIDO a edição desta nota."), dialogs::Tipo::Aviso,
                                    dialogs::Ok);
                return;
            }
            m_estado->EdicaoEmAndamento = false;
            m_estado->SQNotaAtual = n->valor(QStringLiteral("SQ_NOTA_FISCAL")).texto();
            LiberaCamposObrigatorios();
            TURXfrmAncestral::actdbAncestralEditarExecute();
            DesabilitaPesquisa();
            m_estado->CriaObjetosPartes();
            espelhaIdentificacao();
            PreparaEscrita(false);
            // The exit date is the one the box shows: a day that has passed
            // since the draft was saved is outside the box's range and shows
            // blank, so the issue asks for a new one instead of printing the
            // old day unseen.
            // (The box's minimum is the blank that stands for no date.)
            if (auto *data = dynamic_cast<dataset::VinculoData *>(
                    const_cast<dataset::Vinculo *>(dataset::Vinculo::de(JvDBDateEdit1))))
                data->defineIntervalo(vek::hoje(), vek::hoje().addDays(10));
            const QDate mostrada = JvDBDateEdit1->date();
            n->defineValor(QStringLiteral("DATA_SAIDA_ENTRADA"),
                           mostrada > JvDBDateEdit1->minimumDate() ? db::Valor(mostrada) : db::Valor());
            jvtmdtHoraSaida->setText(n->valor(QStringLiteral("HORA")).texto().trimmed());
            AjustaCampoGTA();
            AjustaCampoLicencaAmbiental();
            habilitaBotoesNotaGravada(false);
            LiberaCamposObrigatorios();
        } catch (const EObjetoInvalido &e) {
            VEK_LOG_ERRO("{B1648D2B-7A1F-4596-A2C7-83B0D1F4657A}", e.TextoCompleto());
            dialogs::MessageDlg(e.TextoCompleto(), dialogs::Tipo::Erro, dialogs::Ok);
        }
    });
    HabilitaRecuperacao();
}

void TfrmEmissaoNota::espelhaIdentificacao()
{
    ConjuntoDados *n = Conjunto();
    if (!n || !n->ativo())
        return;
    const std::pair<const char *, const char *> espelhos[] = {{"DESC_TIPO_REQUERENTE", "edtTipoRequerente"},
                                                              {"TIPO_NOTA", "edtTipoNotaFiscal"},
                                                              {"NATUREZA_OPER", "edtNaturezaOperacao"},
                                                              {"DESC_TIPO_CIRC", "edtTipoCirculacao"}};
    for (const auto &[campo, caixa] : espelhos) {
        const QString v = n->valor(QLatin1String(campo)).texto().trimmed();
        if (!v.isEmpty())
            if (auto *e = findChild<QLineEdit *>(QLatin1String(caixa)))
                e->setText(v);
    }
}

void TfrmEmissaoNota::actdbAncestralExcluirComMensagemExecute()
{
    Guarda("{C2759E3C-8B20-46A7-B3D8-94C1E2056B8B}", [this] {
        ConjuntoDados *n = Conjunto();
        TEmissaoNotaRN rn;
        if (!n || !n->ativo() || n->vazio() || !rn.NotaApenasSalva()) {
            dialogs::MessageDlg(QStringLiteral("NÃO É PERMITIDO a exclusão desta nota."), dialogs::Tipo::Aviso,
                                dialogs::Ok);
            return;
        }
        dbgrdNotasCadastradas->setFocus();
        if (dialogs::MessageDlg(QStringLiteral("Deseja EXCLUIR este registro?"), dialogs::Tipo::Aviso,
                                dialogs::Sim | dialogs::Nao)
            != dialogs::Sim)
            return;
        // Header, items and the draft's party copies go together.
        try {
            if (!rn.ExcluiNotaSalva())
                return;
        } catch (const ENotaAlterada &) {
            dialogs::MessageDlg(kMensagemNotaAlterada, dialogs::Tipo::Aviso, dialogs::Ok);
        }
        if (TdmNotaFiscal *nf = dmNotaFiscal())
            nf->FiltraNotas(0, {}, {});
        const bool temNotas = n->ativo() && !n->vazio();
        habilitaBotoesNotaGravada(temNotas);
    });
    HabilitaRecuperacao();
}

// ---------------------------------------------------------------- cancel, undo, close

void TfrmEmissaoNota::actdbAncestralCancelarExecute()
{
    Guarda("{D386AF4D-9C31-47B8-84E9-A5D2F3167C9C}", [this] {
        pgc1->setFocus();
        if (perguntaNao(kPerguntaCancelar) != dialogs::Sim)
            return;
        const QString sq = m_estado->SQNotaAtual;
        TURXfrmAncestral::actdbAncestralCancelarExecute();
        DesfazEdicao(sq);
        pgc1->setCurrentIndex(0);
        LiberaCamposObrigatorios();
    });
    QApplication::restoreOverrideCursor();
}

void TfrmEmissaoNota::DesfazEdicao(const QString &sqNotaFiscal)
{
    Guarda("{E497B05E-AD42-48C9-95FA-B6E304278DAD}", [this, &sqNotaFiscal] {
        abas[0]->setEnabled(true);
        MostraSomenteLista();
        DesabilitaCamposItem();
        for (ConjuntoDados *c : copiasPartes())
            descarta(c);
        descarta(Conjunto());
        // Items typed for the invoice were never stored apart from it: the
        // abandoned ones go with the working set, a saved draft keeps what
        // it had when it was stored.
        descarta(itensNota());
        m_estado->AcaoItem = 0;
        habilitaBotoesNotaGravada(true);
        m_estado->LiberaObjetosPartes();
        if (m_estado->SQNotaAtual == sqNotaFiscal)
            m_estado->SQNotaAtual.clear();
        ReabreListas();
        HabilitaRecuperacao();
        m_estado->EdicaoEmAndamento = false;
        HabilitaPesquisa();
    });
}

void TfrmEmissaoNota::ReabreListas()
{
    // The party copies of the invoice at hand only (none outside writing),
    // as the items below: those of every invoice are never shown here.
    for (TdmCopiaParte *m : modulosPartes()) {
        m->AbreCopias(m_estado->SQNotaAtual, 1);
        m->AbreCandidatos();
    }
    if (TdmNotaFiscal *nf = dmNotaFiscal())
        nf->FiltraNotas(0, {}, {});
    // The item list of no invoice: the grid shows nothing outside writing,
    // and every item of the base would be read for nothing.
    if (TdmItensNota *i = dmItensNota())
        i->FiltraItensNota({}, {}, m_estado->SQNotaAtual, 2);
}

void TfrmEmissaoNota::FormCloseQuery(bool &podeFechar)
{
    TURXfrmAncestralVEK::FormCloseQuery(podeFechar);
    if (!podeFechar)
        return;
    Guarda("{F5A8C16F-BE53-49DA-A60B-C7F415389EBE}", [this, &podeFechar] {
        pgc1->setFocus();
        ConjuntoDados *n = Conjunto();
        if (n && n->ativo() && n->emEdicao()) {
            if (perguntaNao(kPerguntaCancelar) != dialogs::Sim) {
                podeFechar = false;
                return;
            }
            DesfazEdicao(n->valor(QStringLiteral("SQ_NOTA_FISCAL")).texto());
            descarta(n);
            descarta(itensNota());
            podeFechar = !n->emEdicao();
            return;
        }
        if (perguntaNao(QStringLiteral("DESEJA SAIR?")) != dialogs::Sim) {
            podeFechar = false;
            return;
        }
        descarta(n);
        descarta(itensNota());
    });
}

void TfrmEmissaoNota::FormClose()
{
    TURXfrmAncestralVEK::FormClose();
    LiberaListas();
}

void TfrmEmissaoNota::LiberaListas()
{
    // Nothing is read again for a window that goes: the process-wide
    // modules let go of the rows it had them hold (the next window reads
    // what it shows). The invoice list closes with the base window.
    for (TdmCopiaParte *m : modulosPartes())
        m->FechaListas();
    if (TdmItensNota *i = dmItensNota())
        i->cdsItens_Nota.fecha();
}

// ---------------------------------------------------------------- save

void TfrmEmissaoNota::sBtnGravarClick()
{
    pgc1->setFocus();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!m_estado->ItensConfirmados)
        dialogs::MessageDlg(kPendenciasItens, dialogs::Tipo::Erro, dialogs::Ok);
    else
        actdbAncestralGravarExecute();
    QApplication::restoreOverrideCursor();
}

void TfrmEmissaoNota::actdbAncestralGravarExecute()
{
    GravaNota();
    QCoreApplication::processEvents();
    LiberaCamposObrigatorios();
}

bool TfrmEmissaoNota::GravaNota()
{
    bool gravou = false;
    Guarda("{0A6BD270-CF64-4AEB-B70C-D80526490FCF}", [this, &gravou] {
        // Leaving the field being typed posts it.
        pgc1->setFocus();
        QCoreApplication::processEvents();
        ConjuntoDados *n = Conjunto();
        if (!n || !n->ativo() || !n->emEdicao())
            return;
        n->atualizaRegistro();
        ConjuntoDados *i = itensNota();
        if (i && i->ativo() && i->emEdicao()) {
            sBtnConfirmaItensNotaClick();
            if (i->emEdicao())
                return;
        }
        // An hour that is not one is not stored.
        if (!ValidaHora())
            return;
        AtualizaTotaisNota();
        const QString hora = jvtmdtHoraSaida->text().trimmed();
        n->defineValor(QStringLiteral("HORA"), hora.isEmpty() ? db::Valor() : db::Valor(hora));
        // The rate rows chosen, by their stored keys.
        n->defineValor(QStringLiteral("COD_ALIQ_BC_FRETE"), chaveDe(n->valor(transporte::campo::AliqFrete)));
        n->defineValor(QStringLiteral("COD_ALIQ_BC_CRED_PRES_FRETE"), chaveDe(n->valor(transporte::campo::CredFrete)));
        dbmmoDADOS_ADICS_COMPLEMExit();

        TEmissaoNotaRN rn;
        std::unique_ptr<TNotaFiscal> nota = rn.MontaNotaFiscal(
            m_estado->ObjRemetente.get(), m_estado->ObjDestinatario.get(), m_estado->ObjTransportador.get());
        const QString numero = nota->NumeroNota();
        const QString serie = nota->SerieNota();
        bool gravada = false;
        try {
            gravada = rn.GravaNotaFiscal(m_estado->SQNotaAtual, *nota);
        } catch (const ENotaAlterada &) {
            // Another terminal issued or deleted the draft: nothing was
            // stored; the editing ends on the list as it now is.
            dialogs::MessageDlg(kMensagemNotaAlterada, dialogs::Tipo::Aviso, dialogs::Ok);
            DesfazEdicao(m_estado->SQNotaAtual);
            return;
        }
        if (!gravada) {
            // Nothing of it was stored: the invoice stays on screen as typed.
            dialogs::MessageDlg(QStringLiteral("ERRO AO INSERIR DADOS."), dialogs::Tipo::Erro, dialogs::Ok);
            if (i && i->emEdicao())
                i->cancela();
            if (i && i->ativo() && !i->vazio()) {
                m_estado->ListaAuxiliarItens.clear();
                RecarregaListaItens();
            }
            AtualizaBotoesItens();
            DesabilitaCamposItem();
            dbgrdProdutos->setEnabled(true);
            m_estado->EdicaoEmAndamento = false;
            log::info(QStringLiteral("ERRO AO INSERIR DADOS. NOTA Nº ") + numero + QStringLiteral(" e SERIE Nº: ") + serie);
            throw std::runtime_error("ERRO AO INSERIR DADOS.");
        }
        // A draft has no number yet: the store itself is the whole-invoice unit.
        if (!numero.isEmpty() && !rn.NotaCompleta(numero, serie))
            return;
        dialogs::MessageDlg(QStringLiteral("INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"), dialogs::Tipo::Informacao,
                            dialogs::Ok);
        m_estado->EdicaoEmAndamento = false;
        abas[0]->setEnabled(true);
        m_estado->LiberaObjetosPartes();
        MostraSomenteLista();
        DesabilitaCamposItem();
        // Already stored: the working sets only leave their editing state.
        descarta(n);
        descarta(i);
        for (ConjuntoDados *c : copiasPartes())
            descarta(c);
        const QString sq = m_estado->SQNotaAtual;
        m_estado->SQNotaAtual.clear();
        ReabreListas();
        n->localiza(QStringLiteral("SQ_NOTA_FISCAL"), sq);
        habilitaBotoesNotaGravada(true);
        HabilitaPesquisa();
        gravou = true;
    });
    HabilitaRecuperacao();
    return gravou;
}

// ---------------------------------------------------------------- identification

void TfrmEmissaoNota::FiltraCFOP()
{
    ConjuntoDados *n = Conjunto();
    if (!escrevendo())
        return;
    const db::Valor escolhido = n->valor(QStringLiteral("COD_CFOP"));
    TEmissaoNotaRN().FiltraCFOP();
    // A code the new choices no longer allow goes; one still listed stays.
    ConjuntoDados *cfop = dmCFOP() ? &dmCFOP()->cdsCFOP : nullptr;
    const bool aindaValido = !escolhido.ehNulo() && cfop && cfop->ativo()
                             && cfop->localiza(QStringLiteral("COD_CFOP"), escolhido);
    if (!aindaValido) {
        n->defineValor(QStringLiteral("COD_CFOP"), db::Valor());
        n->defineValor(QStringLiteral("DESC_CFOP"), db::Valor());
    }
}

void TfrmEmissaoNota::dblkcbbDESC_CFOPEnter()
{
    ConjuntoDados *n = Conjunto();
    if (!escrevendo())
        return;
    FiltraCFOP();
    ConjuntoDados *cfop = dmCFOP() ? &dmCFOP()->cdsCFOP : nullptr;
    if (!cfop || !cfop->ativo() || cfop->vazio()) {
        const auto t = [n](const char *c) { return n->valor(QLatin1String(c)).texto().trimmed(); };
        dialogs::MessageDlg(QStringLiteral("Não existe nenhum CFOP que atenda as seguintes condições: \n\rTipo Requerente:    ")
                                + t("DESC_TIPO_REQUERENTE") + QStringLiteral("\n\r") + QStringLiteral("Tipo Nota Fiscal:   ")
                                + t("TIPO_NOTA") + QStringLiteral("\n\r") + QStringLiteral("Natureza Operação:  ")
                                + t("NATUREZA_OPER") + QStringLiteral("\n\r") + QStringLiteral("Tipo de Circulação: ")
                                + t("DESC_TIPO_CIRC") + QStringLiteral("\n\r"),
                            dialogs::Tipo::Aviso, dialogs::Ok);
        return;
    }
    if (!n->valor(QStringLiteral("COD_CFOP")).ehNulo())
        n->defineValor(QStringLiteral("DESC_CFOP"), cfop->valor(QStringLiteral("NATUREZA_OPERACAO")));
}

void TfrmEmissaoNota::dblkcbbDESC_CFOPClick()
{
    ConjuntoDados *n = Conjunto();
    ConjuntoDados *cfop = dmCFOP() ? &dmCFOP()->cdsCFOP : nullptr;
    if (!escrevendo() || !cfop || !cfop->ativo())
        return;
    const db::Valor codigo = n->valor(QStringLiteral("COD_CFOP"));
    if (codigo.ehNulo() || !cfop->localiza(QStringLiteral("COD_CFOP"), codigo))
        return;
    n->defineValor(QStringLiteral("DESC_CFOP"), cfop->valor(QStringLiteral("NATUREZA_OPERACAO")));
}

void TfrmEmissaoNota::dblkcbxNaturezaOperacaoClick()
{
    FiltraCFOP();
    FiltraTiposNotaMEI();
}

void TfrmEmissaoNota::FiltraTiposNotaMEI()
{
    ConjuntoDados *n = Conjunto();
    if (!escrevendo() || n->valor(QStringLiteral("DESC_TIPO_REQUERENTE")).texto().trimmed() != emissao::kRequerenteMei)
        return;
    if (TdmTipoNotaFiscal *t = dmTipoNotaFiscal()) {
        ConjuntoDados &tipos = t->cdsTipo_Nota_Fiscal;
        if (n->valor(QStringLiteral("NATUREZA_OPER")).texto().trimmed() == calculo::kNaturezaTransporte) {
            tipos.defineFiltro(ConjuntoDados::filtroIgual(QStringLiteral("COD_TIPO_NOTA_FISCAL"), 2));
            tipos.defineFiltrado(true);
        } else {
            tipos.defineFiltrado(false);
        }
    }
    dbrgrpTRANSP_TIPO->DefineItemIndex(0);
    BloqueiaTransporte();
}

void TfrmEmissaoNota::JvDBDateEdit1Exit()
{
    // The day picked or typed reaches the field first; then the box shows
    // the stored date.
    if (escrevendo())
        Conjunto()->atualizaRegistro();
    if (auto *v = dataset::Vinculo::de(JvDBDateEdit1))
        const_cast<dataset::Vinculo *>(v)->recarrega();
}

void TfrmEmissaoNota::cbbCampoPesquisaClick() { edtValorPesquisar->clear(); }

// ---------------------------------------------------------------- GTA and licence

void TfrmEmissaoNota::ajustaCampoDocumento(const QString &nomeCaixa, const QString &nomeCampo, bool exigido)
{
    ConjuntoDados *n = Conjunto();
    auto *caixa = findChild<QLineEdit *>(nomeCaixa);
    if (!n || !caixa)
        return;
    dataset::Campo *campo = n->procuraCampo(nomeCampo);
    if (exigido) {
        caixa->setEnabled(true);
        if (campo)
            campo->tag = 2; // keeps its required mark at issue
        return;
    }
    caixa->clear();
    caixa->setEnabled(false);
    if (campo) {
        if (n->emEdicao() && !n->valor(nomeCampo).ehNulo())
            n->defineValor(nomeCampo, db::Valor());
        campo->tag = 0;
        campo->obrigatorio = false;
    }
}

void TfrmEmissaoNota::AjustaCampoGTA()
{
    ajustaCampoDocumento(QStringLiteral("dbedtDADOS_ADIC_GTA"), QStringLiteral("DADOS_ADIC_GTA"),
                         TEmissaoNotaRN().ItensExigemGTA());
}

void TfrmEmissaoNota::AjustaCampoLicencaAmbiental()
{
    ajustaCampoDocumento(QStringLiteral("dbedtDADOS_ADIC_LIC_AMBIENTAL"), QStringLiteral("DADOS_ADIC_LIC_AMBIENTAL"),
                         TEmissaoNotaRN().ItensExigemLicencaAmbiental());
}
