/*
 * Builds the register window for senders, recipients and carriers, with one page for the party's
 * data and one for its address, and runs the record actions through the rules class. The party's
 * fields are bound to dsAncestral and the address fields to dsLkpLogradouro, so a save must flush
 * both sets. Picking from a lookup combo, or loading a record, also moves the lookup list to the
 * matching row, and that list's after-scroll rule can then act on other lists. A save goes through
 * two checks, the write, the commit and a reload; a failed write is rolled back and leaves the
 * window in edit.
 */
#include "VEKRemetenteDestinatarioTransportador.h"
#include "core/ui/TamanhoJanela.h"
#include "core/VEKDatamodulePrincipal.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/ExecucaoDesenvolvedor.h"
#include "registers/VEKRemetenteDestinatarioTransportadorRN.h"
#include "registers/VEKdmCidade.h"
#include "registers/VEKdmLogradouro.h"
#include "registers/VEKdmPais.h"
#include "registers/VEKdmRemetenteDestinatarioTransportador.h"
#include "registers/VEKdmTipoContratado.h"
#include "registers/VEKdmUF.h"
#include <QAction>
#include <QComboBox>
#include <QScrollArea>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace vek;
using dataset::ConjuntoDados;
using dataset::Estado;
using dataset::FonteDados;
using dataset::Vinculo;
using RN = TRemetenteDestinatarioTransportadorRN;

namespace {

// Turns a missing data module into an exception that names it, so that callers can work with a
// reference and need no null test of their own.
template <class T>
T &modulo(T *instancia, const char *nome)
{
    if (!instancia)
        throw dataset::Erro(QStringLiteral("Módulo de dados %1 não criado.").arg(QLatin1String(nome)));
    return *instancia;
}

// The module is looked up at each call; the window stores no pointer to it.
TdmRemetDestTransp &partes() { return modulo(dmRemetDestTransp(), "TdmRemetDestTransp"); }
TdmLogradouro &logradouro() { return modulo(dmLogradouro(), "TdmLogradouro"); }

// Only the digits 0-9 (and Backspace) are typed; at most `maximo` of them
// when given.
void somenteDigitos(QLineEdit *edicao, int maximo = 0)
{
    // A maximo of 5 gives [0-9]{0,5}, while 0 gives [0-9]*. Both patterns accept an empty text, so
    // this validator does not make a field required.
    const QString padrao = maximo > 0 ? QStringLiteral("[0-9]{0,%1}").arg(maximo) : QStringLiteral("[0-9]*");
    // QLineEdit does not delete the validator it replaces. The old one is a child of the edit and
    // would pile up there each time the identification kind changes, so it is deleted once the new
    // one is in place.
    const QValidator *antigo = edicao->validator();
    edicao->setValidator(new QRegularExpressionValidator(QRegularExpression(padrao), edicao));
    delete antigo;
}

// Moves a lookup list to a row. Its after-scroll rule runs also when the row
// is already the current one: a choice always applies what it implies.
void posiciona(ConjuntoDados &lista, int linha)
{
    // A combo with nothing selected reports -1; that, a row past the end and a closed list all
    // leave the list where it is.
    if (!lista.ativo() || linha < 0 || linha >= lista.quantidade())
        return;
    if (linha != lista.posicao())
        lista.vaiPara(linha);
    else if (lista.aposRolar)
        lista.aposRolar(lista);
}

} // namespace

TfrmRemetenteDestinatarioTransportador::TfrmRemetenteDestinatarioTransportador(QWidget *parent)
    : TURXfrmAncestralVEK(parent)
{
    setObjectName(QStringLiteral("frmRemetenteDestinatarioTransportador"));
    setWindowTitle(QStringLiteral("..: Cadastro de Remetente / Destinatário / Transportador"));
    setProperty("HelpContext", 181);

    TdmLogradouro &enderecos = logradouro();
    // Each source is made a direct child of the window because AbreDataSet and FechaDataSet search
    // the direct children only. A source with another parent would be neither opened nor closed by
    // them.
    auto fonte = [this](const QString &nome, ConjuntoDados *conjunto) {
        auto *f = new FonteDados(this, conjunto);
        f->setObjectName(nome);
        return f;
    };
    dsAncestral->defineConjunto(&partes().cdsRemetenteDestinatarioTransportador);
    dsLkpLogradouro = fonte(QStringLiteral("dsLkpLogradouro"), &enderecos.cdsLogradouro);
    // The country, state, city and kind modules are optional: without one, its source simply has
    // no data set. The party and address modules are required, and their absence has already
    // thrown above.
    dsLkpPais = fonte(QStringLiteral("dsLkpPais"), dmPais() ? &dmPais()->cdsLkpPais : nullptr);
    dsLkpUF = fonte(QStringLiteral("dsLkpUF"), dmUF() ? &dmUF()->cdsLkpUF : nullptr);
    dsLkpCidade = fonte(QStringLiteral("dsLkpCidade"), dmCidade() ? &dmCidade()->cdsLkpCidades : nullptr);
    dsLkpTipoLogradouro = fonte(QStringLiteral("dsLkpTipoLogradouro"), &enderecos.cdsLkpTipoLogradouro);
    dsLkpTipoContratado =
        fonte(QStringLiteral("dsLkpTipoContratado"), dmTipoContratado() ? &dmTipoContratado()->cdsLkpTipoContratado : nullptr);
    // The sets are numbered from 1 and the array from 0: n = 1 fills slot 0 with the source named
    // dsTipoComplemento01.
    for (int n = 1; n <= 6; ++n)
        dsTipoComplemento[n - 1] = fonte(QStringLiteral("dsTipoComplemento%1").arg(n, 2, 10, QLatin1Char('0')),
                                         enderecos.cdsTipoComplemento(n));

    auto *layout = new QVBoxLayout(AreaCliente());

    DBGrid1 = new QTableView(AreaCliente());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *grade = new dataset::VinculoGrade(DBGrid1, dsAncestral,
                                            {{QStringLiteral("DESC_REMET_DESTIN_TRANSP"), {}, {}, false},
                                             {QStringLiteral("LKP_TIPO_CADASTRADO"), {}, {}, false},
                                             {QStringLiteral("CPF_CNPJ"), {}, {}, false},
                                             {QStringLiteral("INSC_ESTADUAL"), {}, {}, false}});
    grade->ordenaAoClicarTitulo(true);
    layout->addWidget(DBGrid1, 1);

    // Makes an edit bound to one field of the given source. Text is put in upper case unless the
    // caller asks otherwise, as the e-mail field does.
    auto edicao = [](QWidget *pai, const char *nome, FonteDados *f, const char *campo,
                     dataset::Caixa caixa = dataset::Caixa::Maiusculas) {
        auto *e = new QLineEdit(pai);
        e->setObjectName(QLatin1String(nome));
        dataset::defineCaixa(e, caixa);
        new dataset::VinculoEdicao(e, f, QLatin1String(campo));
        return e;
    };
    // Makes a combo that stores the chosen key in campo of source f while showing another column
    // of the list. The list's source must already have its data set, since the set is read here
    // once and handed to the binding.
    auto lista = [this](QWidget *pai, const char *nome, FonteDados *f, const char *campo, FonteDados *listaFonte,
                        const char *chave, const char *mostrado) {
        auto *c = new QComboBox(pai);
        c->setObjectName(QLatin1String(nome));
        new dataset::VinculoComboConsulta(c, f, QLatin1String(campo), listaFonte->conjunto(), QLatin1String(chave),
                                          QLatin1String(mostrado));
        // Must come after the binding is created: Qt calls slots in the order they were connected,
        // so the field is written before the list moves.
        acompanhaLista(c, f, QLatin1String(campo), listaFonte->conjunto(), QLatin1String(chave));
        return c;
    };

    pgcPrincipal = new QTabWidget(AreaCliente());
    pgcPrincipal->setObjectName(QStringLiteral("pgcPrincipal"));
    layout->addWidget(pgcPrincipal);

    // ---- "Dados Iniciais"
    auto *dados = new QWidget(pgcPrincipal);
    dados->setObjectName(QStringLiteral("tsDadosIniciais"));
    dados->setProperty("HelpContext", 190);
    auto *layoutDados = new QVBoxLayout(dados);
    auto *cadastrais = new QGroupBox(QStringLiteral("Dados Cadastrais:."), dados);
    auto *formCadastrais = new QFormLayout(cadastrais);
    dblkcbbTipoCadastro = lista(cadastrais, "dblkcbbTipoCadastro", dsAncestral, "COD_TIPO_CADASTRADO",
                                dsLkpTipoContratado, "COD_TIPO_CADASTRADO", "DESC_TIPO_CADASTRADO");
    formCadastrais->addRow(QStringLiteral("Tipo Cadastral:."), dblkcbbTipoCadastro);
    dbcbbTipoIdentificacao = new QComboBox(cadastrais);
    dbcbbTipoIdentificacao->setObjectName(QStringLiteral("dbcbbTipoIdentificacao"));
    new dataset::VinculoCombo(dbcbbTipoIdentificacao, dsAncestral, QStringLiteral("DESC_TIPO_IDENTIFICACAO"),
                              RN::TiposIdentificacao());
    connect(dbcbbTipoIdentificacao, &QComboBox::activated, this, [this] {
        Executa([this] {
            // While browsing, a choice changes no rule; actdbAncestralEditarExecute applies the
            // rules of the stored kind when an edit begins.
            if (Conjunto()->emEdicao())
                AplicaIdentificacao(dbcbbTipoIdentificacao->currentText());
        });
    });
    formCadastrais->addRow(QStringLiteral("Tipo de Identificação:."), dbcbbTipoIdentificacao);
    dbedtCPFCNPJ = edicao(cadastrais, "dbedtCPFCNPJ", dsAncestral, "CPF_CNPJ");
    // A CNPJ has 14 digits and a CPF 11. The wider limit holds until AplicaIdentificacao replaces
    // it with the one for the chosen kind.
    somenteDigitos(dbedtCPFCNPJ, 14);
    formCadastrais->addRow(QStringLiteral("CPF / CNPJ:."), dbedtCPFCNPJ);
    dbedtNome = edicao(cadastrais, "dbedtNome", dsAncestral, "DESC_REMET_DESTIN_TRANSP");
    formCadastrais->addRow(QStringLiteral("Nome / Nome Empresarial:."), dbedtNome);
    dbedtInscEstadual = edicao(cadastrais, "dbedtInscEstadual", dsAncestral, "INSC_ESTADUAL");
    somenteDigitos(dbedtInscEstadual);
    formCadastrais->addRow(QStringLiteral("Inscrição Estadual:."), dbedtInscEstadual);
    layoutDados->addWidget(cadastrais);

    auto *contato = new QGroupBox(QStringLiteral("Contato:."), dados);
    auto *formContato = new QFormLayout(contato);
    dbedtFone = edicao(contato, "dbedtFone", dsAncestral, "TELEFONE_FAX");
    somenteDigitos(dbedtFone);
    formContato->addRow(QStringLiteral("Telefone / Fax:."), dbedtFone);
    dbedtContato = edicao(contato, "dbedtContato", dsAncestral, "DESC_CONTATO");
    formContato->addRow(QStringLiteral("Contato:."), dbedtContato);
    dbedtEmail = edicao(contato, "dbedtEmail", dsAncestral, "EMAIL", dataset::Caixa::Minusculas);
    formContato->addRow(QStringLiteral("E-mail:."), dbedtEmail);
    layoutDados->addWidget(contato);
    layoutDados->addStretch(1);
    pgcPrincipal->addTab(dados, QStringLiteral("Dados Iniciais"));

    // ---- "Logradouro"
    auto *paginaEndereco = new QWidget(pgcPrincipal);
    paginaEndereco->setObjectName(QStringLiteral("tsLogradouro"));
    paginaEndereco->setProperty("HelpContext", 220);
    auto *layoutEndereco = new QVBoxLayout(paginaEndereco);
    auto *endereco = new QGroupBox(QStringLiteral("Endereço:."), paginaEndereco);
    auto *formEndereco = new QFormLayout(endereco);
    dblkcbbCOD_PAIS = lista(endereco, "dblkcbbCOD_PAIS", dsLkpLogradouro, "COD_PAIS", dsLkpPais, "COD_PAIS", "DESC_PAIS");
    formEndereco->addRow(QStringLiteral("País:."), dblkcbbCOD_PAIS);
    dblkcbbCOD_UF = lista(endereco, "dblkcbbCOD_UF", dsLkpLogradouro, "COD_UF", dsLkpUF, "COD_UF", "DESC_UF");
    formEndereco->addRow(QStringLiteral("UF:."), dblkcbbCOD_UF);
    dblkcbbCOD_MUNICIPIO = lista(endereco, "dblkcbbCOD_MUNICIPIO", dsLkpLogradouro, "COD_MUNICIPIO", dsLkpCidade,
                                 "COD_MUNICIPIO", "DESC_MUNICIPIO");
    formEndereco->addRow(QStringLiteral("Município:."), dblkcbbCOD_MUNICIPIO);
    dblkcbbCOD_TIPO_LOGRADOURO = lista(endereco, "dblkcbbCOD_TIPO_LOGRADOURO", dsLkpLogradouro, "COD_TIPO_LOGRADOURO",
                                       dsLkpTipoLogradouro, "COD_TIPO_LOGRADOURO", "DESC_TIPO_LOGRADOURO");
    formEndereco->addRow(QStringLiteral("Tipo Logradouro:."), dblkcbbCOD_TIPO_LOGRADOURO);
    dbedtLogradouro = edicao(endereco, "dbedtLogradouro", dsLkpLogradouro, "DESC_LOGRADOURO");
    formEndereco->addRow(QStringLiteral("Logradouro:."), dbedtLogradouro);
    dbedtNumero = edicao(endereco, "dbedtNumero", dsLkpLogradouro, "NUMERO");
    somenteDigitos(dbedtNumero, 5);
    formEndereco->addRow(QStringLiteral("Número:."), dbedtNumero);
    dbedtBairro = edicao(endereco, "dbedtBairro", dsLkpLogradouro, "DESC_BAIRRO");
    formEndereco->addRow(QStringLiteral("Bairro:."), dbedtBairro);
    dbedtCEP = edicao(endereco, "dbedtCEP", dsLkpLogradouro, "CEP");
    somenteDigitos(dbedtCEP);
    dbedtCEP->setToolTip(QStringLiteral("Digite apenas Números"));
    formEndereco->addRow(QStringLiteral("CEP:."), dbedtCEP);
    dbedtDistrito = edicao(endereco, "dbedtDistrito", dsLkpLogradouro, "DISTRITO");
    formEndereco->addRow(QStringLiteral("Distrito:."), dbedtDistrito);
    layoutEndereco->addWidget(endereco);

    pgcComplementos = new QTabWidget(paginaEndereco);
    pgcComplementos->setObjectName(QStringLiteral("pgcComplementos"));
    for (int n = 1; n <= 6; ++n) {
        auto *pagina = new QWidget(pgcComplementos);
        auto *form = new QFormLayout(pagina);
        // The byte arrays are named variables because constData() points into them and must stay
        // valid during the call. Only the widget name is padded: n = 3 gives
        // dblkcbbTipoComplemento03 but the field COD_TIPO_COMPLEMENTO3.
        const QByteArray tipo = QStringLiteral("dblkcbbTipoComplemento%1").arg(n, 2, 10, QLatin1Char('0')).toLatin1();
        const QByteArray campoTipo = QStringLiteral("COD_TIPO_COMPLEMENTO%1").arg(n).toLatin1();
        dblkcbbTipoComplemento[n - 1] = lista(pagina, tipo.constData(), dsLkpLogradouro, campoTipo.constData(),
                                              dsTipoComplemento[n - 1], "COD_TIPO_COMPLEMENTO", "DESC_TIPO_COMPLEMENTO");
        form->addRow(QStringLiteral("Tipo Complemento:."), dblkcbbTipoComplemento[n - 1]);
        const QByteArray descricao = QStringLiteral("dbedtDESC_COMPLEMENTO%1").arg(n).toLatin1();
        const QByteArray campoDescricao = QStringLiteral("DESC_COMPLEMENTO%1").arg(n).toLatin1();
        dbedtDESC_COMPLEMENTO[n - 1] = edicao(pagina, descricao.constData(), dsLkpLogradouro, campoDescricao.constData());
        form->addRow(QStringLiteral("Complemento:."), dbedtDESC_COMPLEMENTO[n - 1]);
        pgcComplementos->addTab(pagina, QStringLiteral("Complemento %1").arg(n, 2, 10, QLatin1Char('0')));
    }
    layoutEndereco->addWidget(pgcComplementos);
    layoutEndereco->addStretch(1);
    // On a small screen the address page scrolls rather than push the
    // window past the screen's bottom.
    auto *rolagemEndereco = new QScrollArea(pgcPrincipal);
    rolagemEndereco->setObjectName(QStringLiteral("scrLogradouro"));
    rolagemEndereco->setWidgetResizable(true);
    rolagemEndereco->setFrameShape(QFrame::NoFrame);
    rolagemEndereco->setWidget(paginaEndereco);
    pgcPrincipal->addTab(rolagemEndereco, QStringLiteral("Logradouro"));

    // Text edits offer no context menu, except to a developer at work.
    if (!sys::execucaoDesenvolvedor())
        for (QLineEdit *e : AreaCliente()->findChildren<QLineEdit *>())
            e->setContextMenuPolicy(Qt::NoContextMenu);

    connect(actAncestralAjuda, &QAction::triggered, this, [] { SolicitaAjuda(); });
    // The grid gives way to the pages: the window opens whole on a small screen.
    vek::ui::ajustaNaTela(this, QSize(900, 660));
}

TfrmRemetenteDestinatarioTransportador::~TfrmRemetenteDestinatarioTransportador()
{
    // A destructor that lets an exception out ends the program, so a failure to close the lists is
    // swallowed here.
    try {
        FechaDataSet();
    } catch (...) {
        // nothing to tell while the window goes away
    }
}

// Keeps a lookup list's current row in step with the field that refers to it, from two sides: the
// user picks an entry, or the source reports changed data. Either way posiciona moves the list, so
// its after-scroll rule runs for a loaded record as well as for a choice. Without a list nothing
// is connected.
void TfrmRemetenteDestinatarioTransportador::acompanhaLista(QComboBox *combo, FonteDados *fonte, const QString &campo,
                                                            ConjuntoDados *lista, const QString &chave)
{
    if (!lista)
        return;
    // Connected after the binding: the field already holds the choice.
    connect(combo, &QComboBox::activated, this, [this, lista](int linha) {
        Executa([lista, linha] { posiciona(*lista, linha); });
    });
    connect(fonte, &FonteDados::dadosMudaram, this, [this, fonte, campo, lista, chave](const dataset::Campo *mudou) {
        // A null field means the change is not tied to one field, so the list is matched again. A
        // change to some other field is ignored, which spares a search through the list for each
        // of them.
        if (mudou && mudou->nome().compare(campo, Qt::CaseInsensitive) != 0)
            return;
        Executa([fonte, campo, lista, chave] {
            const ConjuntoDados *c = fonte->conjunto();
            if (!c || !c->ativo() || c->vazio() || !lista->ativo())
                return;
            const db::Valor valor = c->valor(campo);
            const dataset::Campo *k = lista->procuraCampo(chave);
            // An empty field has no row to match, so the list keeps its current one.
            if (valor.ehNulo() || !k)
                return;
            // The value is converted to the key's type and scale before comparing, as the two
            // columns may be declared differently. The first match wins and ends the search; if no
            // row matches, the list does not move.
            for (int i = 0; i < lista->quantidade(); ++i)
                if (dataset::comparaValores(lista->valorEm(i, *k), dataset::converte(valor, k->tipo(), k->escala())) == 0)
                    return posiciona(*lista, i);
        });
    });
}

// ---------------------------------------------------------------- data sources and edits

void TfrmRemetenteDestinatarioTransportador::AbreDataSet()
{
    // The main set is left out, since the base class and the save handler look after it. Sets
    // already open are skipped, so this can be called at any point without rereading them.
    for (FonteDados *f : findChildren<FonteDados *>(QString(), Qt::FindDirectChildrenOnly))
        if (f != dsAncestral && f->conjunto() && !f->conjunto()->ativo())
            f->conjunto()->abre();
}

void TfrmRemetenteDestinatarioTransportador::FechaDataSet()
{
    // The address set is among those closed, which is why FormClose cancels a pending address edit
    // before it calls this.
    for (FonteDados *f : findChildren<FonteDados *>(QString(), Qt::FindDirectChildrenOnly))
        if (f != dsAncestral && f->conjunto())
            f->conjunto()->fecha();
}

// Collects the controls of both the party and the address, as it goes by the bindings and not by
// the page. The grid is left out because the handlers enable it when the fields are disabled, and
// the reverse.
QList<QWidget *> TfrmRemetenteDestinatarioTransportador::camposVinculados() const
{
    QList<QWidget *> r;
    for (Vinculo *v : findChildren<Vinculo *>())
        if (!v->ehGrade())
            r << v->controle();
    return r;
}

void TfrmRemetenteDestinatarioTransportador::HabilitaCampos()
{
    for (QWidget *w : camposVinculados())
        w->setEnabled(true);
    // Back to the first page, which holds the combo that receives the focus when a record is
    // included.
    pgcPrincipal->setCurrentIndex(0);
    pgcComplementos->setCurrentIndex(0);
}

void TfrmRemetenteDestinatarioTransportador::DesabilitaCampos()
{
    for (QWidget *w : camposVinculados())
        w->setEnabled(false);
    pgcPrincipal->setCurrentIndex(0);
    pgcComplementos->setCurrentIndex(0);
}

// Adapts the window to a kind of identification: the digit limit, whether the state registration
// can be typed, and which fields are highlighted. A text the rules class does not know yields no
// rules, and the window stays as it was.
void TfrmRemetenteDestinatarioTransportador::AplicaIdentificacao(const QString &identificacao)
{
    const auto regras = RN().AplicaIdentificacao(identificacao);
    if (!regras)
        return;
    // Only later typing is limited. Digits already in the field are not cut, so 14 of them remain
    // there when the new limit is 11.
    somenteDigitos(dbedtCPFCNPJ, regras->tamanhoCpfCnpj);
    // One rule drives both the enabled state here and the highlight below: the field opens for
    // typing when the registration is required.
    dbedtInscEstadual->setEnabled(regras->inscricaoObrigatoria);
    if (Vinculo *v = Vinculo::de(dbedtCPFCNPJ))
        v->destaca(true);
    if (Vinculo *v = Vinculo::de(dbedtInscEstadual))
        v->destaca(regras->inscricaoObrigatoria);
}

// ---------------------------------------------------------------- window events

void TfrmRemetenteDestinatarioTransportador::FormCreate()
{
    TURXfrmAncestralVEK::FormCreate();
    AbreDataSet();
}

void TfrmRemetenteDestinatarioTransportador::FormShow()
{
    TURXfrmAncestralVEK::FormShow();
    // FormClose closes the lookup sets, so a window shown again has to reopen them. On the first
    // showing FormCreate has already done so and this call finds nothing to open.
    AbreDataSet();
    DesabilitaCampos();
    AreaCliente()->setFocus();
}

void TfrmRemetenteDestinatarioTransportador::FormClose()
{
    // The address is a record of its own, with its own edit state, so it is cancelled separately
    // and before its set is closed.
    logradouro().CancelaLogradouro();
    TURXfrmAncestralVEK::FormClose();
    FechaDataSet();
}

// ---------------------------------------------------------------- record actions

void TfrmRemetenteDestinatarioTransportador::actdbAncestralIncluirExecute()
{
    DBGrid1->setEnabled(false);
    TURXfrmAncestralVEK::actdbAncestralIncluirExecute();
    AbreDataSet();
    HabilitaCampos();
    // The window keeps no instance of the rules class: each handler makes a fresh one, so nothing
    // may be stored in it for a later handler to find.
    RN().PreparaInclusao();
    dblkcbbTipoCadastro->setFocus();
}

void TfrmRemetenteDestinatarioTransportador::actdbAncestralEditarExecute()
{
    DBGrid1->setEnabled(false);
    TURXfrmAncestralVEK::actdbAncestralEditarExecute();
    // Sets the digit limit from the kind stored in the record, because the combo's activated
    // signal fires only when the user picks an entry.
    AplicaIdentificacao(Conjunto()->valor(QStringLiteral("DESC_TIPO_IDENTIFICACAO")).texto());
    AbreDataSet();
    HabilitaCampos();
    // With the transaction open, the kind list narrows the place lists.
    if (ConjuntoDados *tipos = dsLkpTipoContratado->conjunto(); tipos && tipos->ativo())
        posiciona(*tipos, dblkcbbTipoCadastro->currentIndex());
}

// Checks, writes and commits the party with its address. Outside an edit it does nothing, and a
// refused check returns before anything is written. Success ends with the fields locked and the
// set reloaded; a failed write ends with the transaction rolled back and the fields still open.
void TfrmRemetenteDestinatarioTransportador::actdbAncestralGravarExecute()
{
    ConjuntoDados *c = Conjunto();
    if (!c || !c->emEdicao())
        return;
    // What is still being typed counts.
    c->atualizaRegistro();
    // The address lives in a second set, so flushing the party's set alone would leave the last
    // typed address text out of the checks and the write.
    logradouro().cdsLogradouro.atualizaRegistro();

    RN rn;
    if (!rn.VerificaQuantidadeDigitos())
        return;
    if (!rn.ValidaRemetenteDestinatarioTransportador())
        return; // the record stays in edit
    try {
        // The rules class receives the base save as a callback and runs it as part of its own
        // write, so an exception from either lands in the catch below. The call names
        // TURXfrmAncestral and not TURXfrmAncestralVEK as the other handlers do, so whatever the
        // latter adds to saving is bypassed.
        rn.GravaRemetenteDestinatarioTransportador([this] { TURXfrmAncestral::actdbAncestralGravarExecute(); });
        // Committed before the message: a modal box must not hold locks.
        dmPrincipal()->ConfirmaTransacao();
        dialogs::ShowMessage(QStringLiteral("INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"));
        HabilitaPesquisa();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{AB43C2D0-3EC0-4A8C-BFEC-A3129B73F12A}", MensagemDe(e));
        // Rolled back before the message box for the same reason the commit precedes its message:
        // the box waits for the user, and locks would be held all that time.
        if (TdmPrincipal *p = dmPrincipal())
            p->CancelaTransacao();
        // The log line above keeps the engine's text.
        dialogs::MessageDlg(MensagemUsuarioDe(e), dialogs::Tipo::Erro, dialogs::Ok);
        DesabilitaPesquisa();
        AtualizaEstado();
        // Leaves before the fields are locked and the grid is enabled, so the user can correct the
        // record and save again, or cancel.
        return;
    }
    DesabilitaCampos();
    DBGrid1->setEnabled(true);
    // The code is read while the row is still current. Closing and reopening the set rereads the
    // saved data, and the code then leads back to the same record.
    const db::Valor codigo = c->valor(QStringLiteral("COD_REMET_DEST_TRANSP"));
    c->fecha();
    c->abre();
    c->localiza(QStringLiteral("COD_REMET_DEST_TRANSP"), codigo);
}

void TfrmRemetenteDestinatarioTransportador::actdbAncestralCancelarExecute()
{
    RN().CancelaEdicao();
    TURXfrmAncestralVEK::actdbAncestralCancelarExecute();
    // A save that failed after the row was posted leaves its change pending.
    if (ConjuntoDados *c = Conjunto(); c && c->ativo())
        c->cancelaAtualizacoes();
    DesabilitaCampos();
    // AbreDataSet skips sets that are open, so closing them first is what makes it read the
    // address and the lists again.
    FechaDataSet();
    AbreDataSet();
    DBGrid1->setEnabled(true);
}

// Asks, deletes and reports by itself, without the base handler, which would otherwise take its
// own course. Any answer other than Sim counts as a refusal and deletes nothing.
void TfrmRemetenteDestinatarioTransportador::actdbAncestralExcluirComMensagemExecute()
{
    if (dialogs::MessageDlg(QStringLiteral("Confirmar exclusão de registro?"), dialogs::Tipo::Aviso,
                            dialogs::Sim | dialogs::Nao)
        != dialogs::Sim) {
        dialogs::MessageDlg(QStringLiteral("Exclusão do Registro Cancelada pelo Usuário."), dialogs::Tipo::Informacao,
                            dialogs::Ok);
    } else if (RN().ExcluiRemetenteDestinatarioTransportador()) {
        dialogs::MessageDlg(QStringLiteral("Exclusão do registro efetuada com sucesso."), dialogs::Tipo::Informacao,
                            dialogs::Ok);
        // Reread only after a successful deletion, so that the removed row leaves the grid.
        Conjunto()->reabre();
    } else {
        dialogs::MessageDlg(QStringLiteral("Falha no processo de exclusão."), dialogs::Tipo::Erro, dialogs::Ok);
    }
    // Reached after a refusal, a success and a reported failure alike, so the grid is usable again
    // in each case.
    DBGrid1->setEnabled(true);
    AtualizaEstado();
}

void TfrmRemetenteDestinatarioTransportador::actAncestralFecharExecute()
{
    // The question comes first: if the user keeps the edit, neither the record nor the window is
    // touched. Only after consent is the edit cancelled, and then the base handler closes the
    // window.
    if (!ConfirmaDescarteEdicao())
        return;
    RN().CancelaEdicao();
    TURXfrmAncestralVEK::actAncestralFecharExecute();
}
