// The invoice window's parties and transport: sender and recipient tabs,
// the start municipality and presumed credit on "Dados Complementares", the
// transport tab. The transport tab's states are TRegrasTransporte's; here
// they are only applied to the header and the controls.
#include "GrupoOpcoes.h"
#include "VEKBuscaRemetenteDestinatario.h"
#include "VEKEmissaoNota.h"
#include "VEKEmissaoNotaComum.h"
#include "core/VEKUtils.h"
#include "invoices/EstadoEmissaoNota.h"
#include "invoices/TotalizadorNota.h"
#include "invoices/VEKdmDestinatario.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "invoices/VEKdmRemetente.h"
#include "invoices/VEKdmTransportador.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/inscricao/InscricaoEstadual.h"
#include "registers/VEKdmAliquota.h"
#include "registers/VEKdmCredPresProd.h"
#include "registers/VEKdmMunicipio.h"
#include "registers/VEKdmTipoCreditoPresumido.h"
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace vek;
using namespace vek::emissao;
using namespace vek::transporte;
using dataset::ConjuntoDados;

namespace {

// The validator is a child of the edit box, so Qt frees it with the box. It must match the whole
// text, and an empty box passes. It limits what is typed, not what code puts in with setText().
void somenteDigitos(QLineEdit *e)
{
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
}

// Chooses the mask by length alone, so the input must be bare digits: 11 take mask 0, 14 take mask
// 1, and any other length, zero included, shows as an empty box. A CPF already written as
// 000.000.000-00 also has 14 characters and would take the wrong branch.
QString documento(const QString &cpfCnpj)
{
    if (cpfCnpj.size() == 11)
        return FormataMascara(0, cpfCnpj);
    if (cpfCnpj.size() == 14)
        return FormataMascara(1, cpfCnpj);
    return {};
}

} // namespace

// ---------------------------------------------------------------- pages

void TfrmEmissaoNota::montaParte(QWidget *aba, const QString &prefixo, const QString &nomeBotao, const QString &rotuloBotao)
{
    // Builds the sender and the recipient tab with the same code; only the prefix differs. Every
    // box is named prefix plus suffix, and exibeBoxesParte() later finds the boxes by those names,
    // so a suffix changed here must be changed there too.
    auto *l = new QVBoxLayout(aba);
    auto *pesquisa = botao(aba, nomeBotao, rotuloBotao);
    auto *topo = new QHBoxLayout;
    topo->addWidget(pesquisa);
    topo->addStretch();
    l->addLayout(topo);
    // The prefix is what tells the two tabs apart: "edtRem" is the sender, anything else is laid
    // out and wired as the recipient.
    const bool remetente = prefixo == QStringLiteral("edtRem");

    auto *cadastrais = new QGroupBox(QStringLiteral("Dados Cadastrais:."), aba);
    auto *g = new QGridLayout(cadastrais);
    linha(g, 0, 0, QStringLiteral("Tipo:."), caixa(cadastrais, prefixo + QStringLiteral("Tipo")));
    linha(g, 0, 2, QStringLiteral("CPF / CNPJ:."), caixa(cadastrais, prefixo + QStringLiteral("CpfCnpj")));
    linha(g, 0, 4, QStringLiteral("Insc. Estadual:."), caixa(cadastrais, prefixo + QStringLiteral("IE")));
    linha(g, 1, 0, QStringLiteral("Nome / Nome Empresarial:."), caixa(cadastrais, prefixo + QStringLiteral("Descricao")), 5);
    l->addWidget(cadastrais);

    auto *endereco = new QGroupBox(QStringLiteral("Endereço:."), aba);
    auto *e = new QGridLayout(endereco);
    linha(e, 0, 0, QStringLiteral("País:."), caixa(endereco, prefixo + QStringLiteral("Pais")));
    linha(e, 0, 2, QStringLiteral("UF:."), caixa(endereco, prefixo + QStringLiteral("UF")));
    linha(e, 0, 4, QStringLiteral("Cidade:."), caixa(endereco, prefixo + QStringLiteral("Cidade")));
    linha(e, 1, 0, QStringLiteral("Tipo Logradouro:."), caixa(endereco, prefixo + QStringLiteral("TpLog")));
    linha(e, 1, 2, QStringLiteral("Logradouro:."), caixa(endereco, prefixo + QStringLiteral("Log")), 3);
    linha(e, 2, 0, QStringLiteral("Número:."), caixa(endereco, prefixo + QStringLiteral("Num")));
    linha(e, 2, 2, QStringLiteral("Bairro:."), caixa(endereco, prefixo + QStringLiteral("Bairro")));
    // The postcode box is named "Cep" on the sender tab and "CEP" on the recipient tab. Object
    // names are case-sensitive, and exibeBoxesParte() makes the same choice when it fills the box.
    linha(e, 2, 4, QStringLiteral("CEP:."), caixa(endereco, prefixo + (remetente ? QStringLiteral("Cep") : QStringLiteral("CEP"))));
    linha(e, 3, 0, QStringLiteral("Distrito:."), caixa(endereco, prefixo + QStringLiteral("Distrito")), 5);
    auto *complementos = new QTabWidget(endereco);
    complementos->setObjectName(remetente ? QStringLiteral("pgcRemComplementos") : QStringLiteral("pgcDestComplementos"));
    // Six complement pages, numbered from 1 with two digits: n = 1 gives the suffix "01", so the
    // sender's first pair is edtRemTpCompl01 and edtRemCompl01. Filling and clearing reach these
    // boxes by name, even on pages that are not in front.
    for (int n = 1; n <= 6; ++n) {
        auto *p = new QWidget(complementos);
        auto *pg = new QGridLayout(p);
        const QString sufixo = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        linha(pg, 0, 0, QStringLiteral("Tipo Complemento:."), caixa(p, prefixo + QStringLiteral("TpCompl") + sufixo));
        linha(pg, 0, 2, QStringLiteral("Descrição:."), caixa(p, prefixo + QStringLiteral("Compl") + sufixo), 3);
        complementos->addTab(p, QStringLiteral("Complemento %1").arg(sufixo));
    }
    e->addWidget(complementos, 4, 0, 1, 6);
    for (int c : {1, 3, 5})
        e->setColumnStretch(c, 1);
    l->addWidget(endereco);
    l->addStretch();

    // The side is captured by value because the local is gone by the time the button is clicked.
    // Each side keeps its own identifier for Guarda, although the connection is shared.
    connect(pesquisa, &QToolButton::clicked, this, [this, remetente] {
        if (remetente)
            Guarda("{C2D3E4F5-0617-4829-9A3B-4C5D6E7F8091}", [this] { btnPesquisaRemetenteClick(); });
        else
            Guarda("{D3E4F506-1728-493A-AB4C-5D6E7F809102}", [this] { btnPesquisaDestinatarioClick(); });
    });
}

// Builds two boxes bound straight to the header: the start municipality, and the presumed credit
// with its refund. The controls write their own fields; the click handlers connected at the end
// add what follows from a choice.
void TfrmEmissaoNota::montaComplementares(QWidget *aba)
{
    auto *l = new QVBoxLayout(aba);
    auto *transp = new QGroupBox(aba);
    auto *gt = new QGridLayout(transp);
    // The register's data module may be absent, in which case the list is created with no source
    // of rows instead of dereferencing null. The header field holds the municipality code while
    // the user sees its description.
    auto *municipio = lista(transp, QStringLiteral("dblkcbxMunicipioInicioTransp"), dsAncestral,
                            QStringLiteral("COD_MUNICIP_INI_TRANSP"), dmMunicipio() ? &dmMunicipio()->cdsMunIni : nullptr,
                            QStringLiteral("COD_MUNICIPIO"), QStringLiteral("DESC_MUNICIPIO"));
    linha(gt, 0, 0, QStringLiteral("Município de Início do Serviço de Transporte:. "), municipio);
    gt->setColumnStretch(1, 1);
    l->addWidget(transp);

    auto *credito = new QGroupBox(aba);
    auto *gc = new QGridLayout(credito);
    dbrgrpDESTI_IND_COOP = new TGrupoOpcoes(QStringLiteral("Operação com crédito presumido? ¹   "),
                                            {QStringLiteral("SIM"), QStringLiteral("NÃO")}, credito);
    dbrgrpDESTI_IND_COOP->setObjectName(QStringLiteral("dbrgrpDESTI_IND_COOP"));
    // This group edits DESTI_IND_COOP, but the similarly named one below edits
    // RESSARC_CRDTO_PRESUMIDO. Go by the binding, not by the control's name, when looking for the
    // field behind a group.
    new VinculoGrupoOpcoes(dbrgrpDESTI_IND_COOP, dsAncestral, QStringLiteral("DESTI_IND_COOP"));
    dbrgrpDESTI_IND_COOP1 = new TGrupoOpcoes(QStringLiteral("Deseja o ressarcimento do crédito presumido?"),
                                             {QStringLiteral("SIM"), QStringLiteral("NÃO")}, credito);
    dbrgrpDESTI_IND_COOP1->setObjectName(QStringLiteral("dbrgrpDESTI_IND_COOP1"));
    new VinculoGrupoOpcoes(dbrgrpDESTI_IND_COOP1, dsAncestral, QStringLiteral("RESSARC_CRDTO_PRESUMIDO"));
    gc->addWidget(dbrgrpDESTI_IND_COOP, 0, 0);
    gc->addWidget(dbrgrpDESTI_IND_COOP1, 0, 1);
    // Same pattern as the municipality list: the code is stored, the description is shown, and a
    // missing data module gives a list without rows.
    auto *tipo = lista(credito, QStringLiteral("dblkcbxTipoDestinatarioRessarcido"), dsAncestral,
                       QStringLiteral("COD_TIPO_CRED_PRESUMIDO"),
                       dmTipoCreditoPresumido() ? &dmTipoCreditoPresumido()->cdsTipoCreditoPresumido : nullptr,
                       QStringLiteral("COD_TIPO_CRED_PRESUMIDO"), QStringLiteral("DESC_TIPO_CRED_PRESUMIDO"));
    auto *rotuloTipo = new QLabel(QStringLiteral("Selecione o Destinatário"), credito);
    rotuloTipo->setObjectName(QStringLiteral("lblSelecioneDestinatario"));
    gc->addWidget(rotuloTipo, 1, 0);
    gc->addWidget(tipo, 1, 1);
    auto *ressarcimento = edicao(credito, QStringLiteral("dbedtVLR_RESSARCIMENTO"), dsAncestral, QStringLiteral("VLR_RESSARCIMENTO"));
    filtroDigitacao(ressarcimento, TipoDigitacao::Monetaria);
    linha(gc, 2, 0, QStringLiteral("Valor Ressarcimento:."), ressarcimento);
    auto *nota = new QLabel(QStringLiteral("¹ §§ 17 e 18 do artigo 75, parte geral do RICMS/2002 "), credito);
    nota->setObjectName(QStringLiteral("lblInfCredPresumido"));
    gc->addWidget(nota, 3, 0, 1, 2);
    l->addWidget(credito);
    l->addStretch();

    connect(dbrgrpDESTI_IND_COOP, &TGrupoOpcoes::clicado, this,
            [this] { Guarda("{5B6C7D8E-9FA0-4112-2324-354657687980}", [this] { dbrgrpDESTI_IND_COOPClick(); }); });
    connect(dbrgrpDESTI_IND_COOP1, &TGrupoOpcoes::clicado, this,
            [this] { Guarda("{6C7D8E9F-A0B1-4223-3435-465768798091}", [this] { dbrgrpDESTI_IND_COOP1Click(); }); });
    // Choosing who is refunded runs the start municipality's rule too.
    connect(tipo, &QComboBox::activated, this,
            [this] { Guarda("{7D8E9FA0-B1C2-4334-4546-57687980910A}", [this] { dblkcbxMunicipioInicioTranspClick(); }); });
    // QComboBox::activated is emitted only when the user picks an item, including the one already
    // selected, and not when code changes the index. Loading an invoice into the list therefore
    // does not run the municipality rule through this connection.
    connect(municipio, &QComboBox::activated, this,
            [this] { Guarda("{E4F50617-2839-4A4B-BC5D-6E7F80910213}", [this] { dblkcbxMunicipioInicioTranspClick(); }); });
}

// Builds the transport tab in four blocks: type and contract groups, vehicle and volumes, freight,
// and the carrier's identification with its legend. Controls the rules must reach take their
// object names from the controle constants, the names AplicaEstadoTransporte() looks them up by;
// the carrier's boxes are plain display boxes with the edtTRANSP_ prefix.
void TfrmEmissaoNota::montaTransporte(QWidget *aba)
{
    auto *l = new QVBoxLayout(aba);
    // The tallest tab: tight rows keep the window within a 720-pixel screen.
    l->setSpacing(3);
    auto *tipos = new QHBoxLayout;
    dbrgrpTRANSP_TIPO = new TGrupoOpcoes(QStringLiteral("Tipo:. "), RotulosTipo(), aba, 2);
    dbrgrpTRANSP_TIPO->setObjectName(controle::GrupoTipo);
    // This group is bound with an explicit list of stored values from ValorTipo(), while the other
    // groups on the tab are bound without one. The click handler goes the other way and turns the
    // chosen caption into a type with TipoDe(), so a new type needs its caption, its value and its
    // entry here.
    new VinculoGrupoOpcoes(dbrgrpTRANSP_TIPO, dsAncestral, campo::Tipo,
                           {ValorTipo(TipoTransporte::Proprio), ValorTipo(TipoTransporte::ProprioOutros),
                            ValorTipo(TipoTransporte::DeTerceiros), ValorTipo(TipoTransporte::Tangido)});
    dbrgrpTRANSP_JA_CONTRATADO = new TGrupoOpcoes(QStringLiteral("Já Contratado:. "), {kSim, kNao}, aba);
    dbrgrpTRANSP_JA_CONTRATADO->setObjectName(controle::GrupoJaContratado);
    new VinculoGrupoOpcoes(dbrgrpTRANSP_JA_CONTRATADO, dsAncestral, campo::JaContratado);
    dbrgrpTRANSP_FRETE_POR_CONTA = new TGrupoOpcoes(
        QStringLiteral("Frete por Conta do:. "), {QStringLiteral("REMETENTE"), QStringLiteral("DESTINATÁRIO"), kOutros}, aba);
    dbrgrpTRANSP_FRETE_POR_CONTA->setObjectName(controle::GrupoFretePorConta);
    // Only the starting state. Later on, the enabled state of the controls listed by
    // ControlesTransporte() is whatever the rules answer, so a permanent lock set here would not
    // hold for them.
    dbrgrpTRANSP_FRETE_POR_CONTA->setEnabled(false);
    new VinculoGrupoOpcoes(dbrgrpTRANSP_FRETE_POR_CONTA, dsAncestral, campo::FretePorConta);
    tipos->addWidget(dbrgrpTRANSP_TIPO, 2);
    tipos->addWidget(dbrgrpTRANSP_JA_CONTRATADO, 1);
    tipos->addWidget(dbrgrpTRANSP_FRETE_POR_CONTA, 2);
    l->addLayout(tipos);

    auto *veiculo = new QGroupBox(aba);
    auto *gv = new QGridLayout(veiculo);
    gv->setVerticalSpacing(3);
    auto *identificacao = edicao(veiculo, controle::Identificacao, dsAncestral, campo::Identificacao);
    identificacao->setEnabled(false);
    somenteDigitos(identificacao);
    auto *placa = edicao(veiculo, controle::Placa, dsAncestral, campo::Placa, 8);
    // This only keeps out characters that no plate has; a half-typed plate must pass while the
    // user is still typing. The format itself is judged by PlacaValida() in
    // dbedtTRANSP_PLACAExit().
    placa->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9-]*")), placa));
    dataset::defineCaixa(placa, dataset::Caixa::Maiusculas);
    // With the filter installed, the window sees the events of this box before the box does.
    placa->installEventFilter(this);
    auto *renavam = edicao(veiculo, controle::Renavam, dsAncestral, campo::Renavam, 11);
    somenteDigitos(renavam);
    linha(gv, 0, 0, QStringLiteral("Identificação:. (03)"), identificacao);
    linha(gv, 0, 2, QStringLiteral("Placa:. (04)"), placa);
    linha(gv, 0, 4, QStringLiteral("Renavam:."), renavam);
    auto *quantidade = edicao(veiculo, controle::VolQuant, dsAncestral, campo::VolQuant, 5);
    somenteDigitos(quantidade);
    auto *numero = edicao(veiculo, controle::VolNumero, dsAncestral, campo::VolNumero, 5);
    somenteDigitos(numero);
    auto *especie = edicao(veiculo, controle::VolEspecie, dsAncestral, campo::VolEspecie, 40);
    auto *marca = edicao(veiculo, controle::VolMarca, dsAncestral, campo::VolMarca, 20);
    auto *bruto = edicao(veiculo, controle::VolPesoBrt, dsAncestral, campo::VolPesoBrt);
    // Weights get the typing filter for weights, not the digits-only validator used for quantity
    // and number, which would refuse a decimal separator.
    filtroDigitacao(bruto, TipoDigitacao::Peso);
    auto *liquido = edicao(veiculo, controle::VolPesoLiq, dsAncestral, campo::VolPesoLiq);
    filtroDigitacao(liquido, TipoDigitacao::Peso);
    linha(gv, 1, 0, QStringLiteral("Quantidade:."), quantidade);
    linha(gv, 1, 2, QStringLiteral("Número:."), numero);
    linha(gv, 1, 4, QStringLiteral("Espécie:."), especie);
    linha(gv, 2, 0, QStringLiteral("Marca:."), marca);
    linha(gv, 2, 2, QStringLiteral("Peso Bruto:."), bruto);
    linha(gv, 2, 4, QStringLiteral("Peso Líquido:."), liquido);
    for (int c : {1, 3, 5})
        gv->setColumnStretch(c, 1);
    l->addWidget(veiculo);

    auto *frete = new QGroupBox(aba);
    auto *gf = new QGridLayout(frete);
    gf->setVerticalSpacing(3);
    auto *valorFrete = edicao(frete, controle::Frete, dsAncestral, campo::Frete);
    filtroDigitacao(valorFrete, TipoDigitacao::Monetaria);
    valorFrete->installEventFilter(this);
    // Both freight lists store the row's key SQ_ALIQUOTA_BC in the header and show VLR_ALIQUOTA.
    // The header fields thus identify a row of the register; they do not hold the percentage
    // itself, so do not use them directly in a calculation.
    auto *aliquota = lista(frete, controle::AliqFrete, dsAncestral, campo::AliqFrete,
                           dmAliquota() ? &dmAliquota()->cdsAliquotaFrete : nullptr, QStringLiteral("SQ_ALIQUOTA_BC"),
                           QStringLiteral("VLR_ALIQUOTA"));
    auto *credito = lista(frete, controle::CredFrete, dsAncestral, campo::CredFrete,
                          dmCredPresProd() ? &dmCredPresProd()->cdsCredito_Presumido_Frete : nullptr,
                          QStringLiteral("SQ_ALIQUOTA_BC"), QStringLiteral("VLR_ALIQUOTA"));
    auto *icms = edicao(frete, controle::IcmsFrete, dsAncestral, campo::IcmsFrete);
    // The freight tax is calculated, not typed: choosing a rate or a credit below recalculates it.
    icms->setEnabled(false);
    dbrgrpSOMAR_FRETE_NOTA = new TGrupoOpcoes(QStringLiteral("Somar Frete à Nota?"), {kSim, kNao}, frete);
    dbrgrpSOMAR_FRETE_NOTA->setObjectName(controle::SomarFrete);
    new VinculoGrupoOpcoes(dbrgrpSOMAR_FRETE_NOTA, dsAncestral, campo::SomarFrete);
    linha(gf, 0, 0, QStringLiteral("Valor Frete:."), valorFrete);
    linha(gf, 0, 2, QStringLiteral("Alíq. do Frete:."), aliquota);
    linha(gf, 0, 4, QStringLiteral("Créd. Pres. do Frete:."), credito);
    linha(gf, 1, 0, QStringLiteral("Valor ICMS Frete:."), icms);
    gf->addWidget(dbrgrpSOMAR_FRETE_NOTA, 1, 2, 1, 2);
    for (int c : {1, 3, 5})
        gf->setColumnStretch(c, 1);
    l->addWidget(frete);

    auto *transportador = new QGroupBox(QStringLiteral("IDENTIFICAÇÃO DO TRANSPORTADOR:."), aba);
    auto *gi = new QGridLayout(transportador);
    gi->setVerticalSpacing(3);
    auto *pesquisa = botao(transportador, controle::PesquisaTransportador, QStringLiteral("Pesquisa Transportador"));
    gi->addWidget(pesquisa, 0, 0, 1, 2);
    linha(gi, 1, 0, QStringLiteral("CPF / CNPJ:."), caixa(transportador, QStringLiteral("edtTRANSP_CPF_CNPJ")));
    linha(gi, 1, 2, QStringLiteral("Insc. Estadual:."), caixa(transportador, QStringLiteral("edtTRANSP_IE")));
    linha(gi, 1, 4, QStringLiteral("Nome:."), caixa(transportador, QStringLiteral("edtTRANSP_DESCRICAO")));
    linha(gi, 2, 0, QStringLiteral("Endereço:."), caixa(transportador, QStringLiteral("edtTRANSP_LOGRADOURO")), 3);
    linha(gi, 2, 4, QStringLiteral("Bairro /  Distrito:."), caixa(transportador, QStringLiteral("edtTRANSP_BAIRRO_DISTRITO")));
    linha(gi, 3, 0, QStringLiteral("Município:."), caixa(transportador, QStringLiteral("edtTRANSP_MUNICIPIO")));
    linha(gi, 3, 2, QStringLiteral("CEP:."), caixa(transportador, QStringLiteral("edtTRANSP_CEP")));
    linha(gi, 3, 4, QStringLiteral("UF:."), caixa(transportador, QStringLiteral("edtTRANSP_UF")));
    for (int c : {1, 3, 5})
        gi->setColumnStretch(c, 1);
    l->addWidget(transportador);

    auto *legenda = new QGroupBox(QStringLiteral("LEGENDA:."), aba);
    auto *ll = new QVBoxLayout(legenda);
    ll->setSpacing(0);
    // The texts are UTF-8 narrow literals with accents, so each one goes through fromUtf8() before
    // it reaches its label.
    for (const char *t : {"01 - Veículo registrado em nome do contribuinte (Remetente / Destinatário).",
                          "02 - Veículo operado pelo contribuinte em, regime formal de locação, comodado ou qualquer outra "
                          "forma de cessão, onerosa ou não.",
                          "03 - Informar o nº do CNPJ ou CPF ou IE do tomador do serviço de transporte, se diferente do "
                          "Remetente / Destinatário.",
                          "04 - Tratando-se de carga transportada por reboque, informar a(s) placa(s) respectiva(s) no "
                          "campo observação da aba Dados Adicionais."}) {
        // One line each: wrapped, they made the tab (and so the window) too
        // tall for a 768-pixel screen.
        auto *r = new QLabel(QString::fromUtf8(t), legenda);
        ll->addWidget(r);
    }
    l->addWidget(legenda);
    l->addStretch();

    // From here on, each click first lets the binding and the group do their work and then runs
    // the matching rule. The handlers themselves check escrevendo(), so a click on an invoice that
    // is not being written changes nothing in the rules.
    connect(dbrgrpTRANSP_TIPO, &TGrupoOpcoes::clicado, this,
            [this] { Guarda("{F5061728-394A-4B5C-CD6E-7F8091021324}", [this] { dbrgrpTRANSP_TIPOClick(); }); });
    connect(dbrgrpTRANSP_JA_CONTRATADO, &TGrupoOpcoes::clicado, this,
            [this] { Guarda("{06172839-4A5B-4C6D-DE7F-809102132435}", [this] { dbrgrpTRANSP_JA_CONTRATADOClick(); }); });
    connect(dbrgrpTRANSP_FRETE_POR_CONTA, &TGrupoOpcoes::clicado, this,
            [this] { Guarda("{1728394A-5B6C-4D7E-EF80-910213243546}", [this] { dbrgrpTRANSP_FRETE_POR_CONTAClick(); }); });
    connect(dbrgrpSOMAR_FRETE_NOTA, &TGrupoOpcoes::clicado, this,
            [this] { Guarda("{28394A5B-6C7D-4E8F-F091-021324354657}", [this] { dbrgrpSOMAR_FRETE_NOTAClick(); }); });
    // Rate and credit both feed the same tax, so one handler serves the two lists. Unlike the
    // group handlers, it goes straight to the totals without passing through the transport rules.
    for (QComboBox *c : {aliquota, credito})
        connect(c, &QComboBox::activated, this, [this] {
            Guarda("{394A5B6C-7D8E-4F90-0102-132435465768}", [this] {
                if (escrevendo())
                    totalizador().CalculaIcmsFrete();
            });
        });
    connect(pesquisa, &QToolButton::clicked, this,
            [this] { Guarda("{4A5B6C7D-8E9F-4001-1213-243546576879}", [this] { btnPesquisaTransportadorClick(); }); });
}

// ---------------------------------------------------------------- transport

// What the user typed into the transport boxes since the last rule is the
// rules' starting point (a rule never writes back a stale value).
void TfrmEmissaoNota::sincronizaTransporte()
{
    if (!escrevendo())
        return;
    // The order matters: pending edits go from the controls into the record first, and only then
    // are the transport values taken from it. Reversed, a value still sitting in a box would be
    // missing from the rules' copy, and the next AplicaEstadoTransporte() would write the older
    // value over it.
    Conjunto()->atualizaRegistro();
    m_transporte.Carrega(valoresTransporte());
}

// The rules' state onto the header (values, required marks), the carrier
// copy's required marks and the controls.
void TfrmEmissaoNota::AplicaEstadoTransporte()
{
    // A reference, not a copy: the discarded-carrier flag is reset through it at the end, and that
    // must reach the rules' own state.
    EstadoTransporte &e = m_transporte.Estado();
    ConjuntoDados *n = Conjunto();
    // Values are written only while the header is being edited. The required marks and the enabled
    // states further down do not depend on it, so an invoice opened just for viewing still gets
    // its controls set.
    if (n && n->emEdicao()) {
        const ValoresTransporte &v = e.valores;
        // Empty text is stored as null, so a field emptied by a rule looks the same in the record
        // as one never filled in.
        const auto texto = [n](const QString &campo, const QString &valor) {
            n->defineValor(campo, valor.isEmpty() ? db::Valor() : db::Valor(valor));
        };
        texto(campo::Tipo, v.tipo);
        texto(campo::JaContratado, v.jaContratado);
        texto(campo::FretePorConta, v.fretePorConta);
        texto(campo::Identificacao, v.identificacao);
        texto(campo::Placa, v.placa);
        texto(campo::Renavam, v.renavam);
        texto(campo::VolEspecie, v.especie);
        texto(campo::VolMarca, v.marca);
        texto(campo::SomarFrete, v.somarFrete);
        // Numbers bring their own conversion through paraValor(), and the two list keys below are
        // passed on as they are, so neither goes through the empty-text helper above.
        n->defineValor(campo::VolQuant, v.quantidade.paraValor());
        n->defineValor(campo::VolNumero, v.numero.paraValor());
        n->defineValor(campo::VolPesoBrt, v.pesoBruto.paraValor());
        n->defineValor(campo::VolPesoLiq, v.pesoLiquido.paraValor());
        n->defineValor(campo::Frete, v.frete.paraValor());
        n->defineValor(campo::IcmsFrete, v.icmsFrete.paraValor());
        n->defineValor(campo::AliqFrete, v.aliquotaFrete);
        n->defineValor(campo::CredFrete, v.creditoFrete);
    }
    // Every transport field is marked again on each call, the ones no longer required included.
    // That is how a mark left by the previous transport type goes away. Fields the header does not
    // have are skipped.
    if (n) {
        for (const QString &c : CamposTransporte()) {
            if (c == campo::Transportador)
                continue;
            if (dataset::Campo *f = n->procuraCampo(c)) {
                // The tag and the required flag are two forms of the same answer, 2 with true and
                // 0 with false. Change them together, or code reading one will disagree with code
                // reading the other.
                f->tag = m_transporte.Obrigatorio(c) ? 2 : 0;
                f->obrigatorio = f->tag != 0;
            }
        }
    }
    if (ConjuntoDados *t = dsTransportador->conjunto()) {
        static const QStringList kCamposTransportador{
            QStringLiteral("SQ_NOTA_FISCAL"), QStringLiteral("DESC_TRANSPORTADOR"), QStringLiteral("CPF_CNPJ"),
            QStringLiteral("IE"), QStringLiteral("TIPO_LOGRADOURO"), QStringLiteral("LOGRADOURO"), QStringLiteral("NUMERO"),
            QStringLiteral("BAIRRO"), QStringLiteral("CEP"), QStringLiteral("COD_MUNICIPIO"),
            QStringLiteral("DESC_MUNICIPIO"), QStringLiteral("SIGLA_UF"), QStringLiteral("DESC_PAIS")};
        // The carrier is required as a whole: one answer from the rules marks all the listed
        // fields of the carrier's own dataset. This is why the header loop above passes over
        // campo::Transportador.
        const bool exige = m_transporte.Obrigatorio(campo::Transportador);
        for (const QString &c : kCamposTransportador)
            if (dataset::Campo *f = t->procuraCampo(c)) {
                f->tag = exige ? 2 : 0;
                f->obrigatorio = exige;
            }
    }
    // A listed name with no control in the window is skipped silently, so a misspelt name shows up
    // only as a control that never changes state.
    for (const QString &c : ControlesTransporte())
        if (QWidget *w = controle(c))
            w->setEnabled(m_transporte.Habilitado(c));
    // A rule that rejects the current carrier only raises this flag; the boxes and the party
    // object are emptied here. The flag is lowered at once so that it acts a single time. Left up,
    // the next call would wipe out a carrier chosen in the meantime.
    if (e.transportadorDescartado) {
        LimpaExibicaoTransportador();
        m_estado->LimpaTransportador();
        e.transportadorDescartado = false;
    }
    // The required colour follows the marks.
    for (QWidget *w : abas[6]->findChildren<QWidget *>())
        if (dataset::Vinculo *v = dataset::Vinculo::de(w); v && v->destacavel())
            v->destaca(v->campoEditado() && v->campoEditado()->obrigatorio);
}

// The three steps every transport rule here follows: take in what was typed, let the rule change
// its state, then put that state on the header and the controls. Skipping the first loses typing;
// skipping the last leaves the window showing the old state.
void TfrmEmissaoNota::BloqueiaTransporte()
{
    sincronizaTransporte();
    m_transporte.BloqueiaTransporte();
    AplicaEstadoTransporte();
}

void TfrmEmissaoNota::dbrgrpTRANSP_TIPOClick()
{
    if (!escrevendo())
        return;
    sincronizaTransporte();
    // The operation's nature is taken from the header after the synchronisation, so a nature just
    // changed in a control is already the one the type is judged against.
    const QString natureza = Conjunto()->valor(QStringLiteral("NATUREZA_OPER")).texto().trimmed();
    // The type comes from the group's caption, not from the stored value, since the group and the
    // field use different texts for it.
    const TipoTransporte escolhido = TipoDe(dbrgrpTRANSP_TIPO->ItemTexto());
    const bool aceito = m_transporte.EscolheTipo(escolhido, natureza);
    if (!aceito)
        dialogs::MessageDlg(kMensagemTipoNatureza, dialogs::Tipo::Erro, dialogs::Ok);
    // Applied for a refused type as well: whatever EscolheTipo() left in the state is what the
    // header and the controls must show once the message is closed.
    AplicaEstadoTransporte();
}

void TfrmEmissaoNota::dbrgrpTRANSP_JA_CONTRATADOClick()
{
    if (!escrevendo())
        return;
    sincronizaTransporte();
    // Read from the header and not from the group. This works because sincronizaTransporte() has
    // just moved the clicked option into the record.
    m_transporte.EscolheJaContratado(Conjunto()->valor(campo::JaContratado).texto().trimmed());
    AplicaEstadoTransporte();
}

void TfrmEmissaoNota::dbrgrpTRANSP_FRETE_POR_CONTAClick()
{
    if (!escrevendo())
        return;
    sincronizaTransporte();
    // There may be no carrier yet, and this reads the pointer without creating one. The rule then
    // receives an empty document.
    const TRemetDestinTransp *t = m_estado->ObjTransportador.get();
    m_transporte.EscolheFretePorConta(Conjunto()->valor(campo::FretePorConta).texto().trimmed(),
                                      t ? t->CpfCnpj() : QString());
    AplicaEstadoTransporte();
}

// Tells whether the plate box may be left. It answers true when there is nothing to check (no box,
// or an invoice not being written), when the box is empty and when the plate is accepted; false
// means the plate was refused and the focus was sent back.
bool TfrmEmissaoNota::dbedtTRANSP_PLACAExit()
{
    // The first "controle" is the window's lookup method and the second is the namespace of names;
    // C++ ignores functions when it resolves what stands before "::".
    auto *placa = qobject_cast<QLineEdit *>(controle(controle::Placa));
    if (!placa || !escrevendo())
        return true;
    const QString digitada = placa->text().trimmed();
    if (digitada.isEmpty() || PlacaValida(digitada)) {
        // The accepted plate is put in the rules' copy in capitals, so that applying the state
        // cannot bring back an earlier plate. If accepted, " abc-1234 " is kept as "ABC-1234".
        m_transporte.Estado().valores.placa = digitada.toUpper();
        return true;
    }
    dialogs::MessageDlg(kMensagemPlaca, dialogs::Tipo::Erro, dialogs::Ok);
    // Nothing refused is stored; what was typed stays in the box to be mended.
    Conjunto()->atualizaRegistro();
    // The null comes after atualizaRegistro() on purpose. That call moves the refused text from
    // the box into the record, and this line then overwrites it; the other way round, the refused
    // plate would end up stored.
    Conjunto()->defineValor(campo::Placa, db::Valor());
    m_transporte.Estado().valores.placa.clear();
    // The text is put back last, because storing null in the bound field can empty the box that
    // shows it.
    placa->setText(digitada);
    placa->setFocus();
    return false;
}

// The list stores only the municipality's code; this looks up its description in the register and
// stores it beside the code. It also serves the refund recipient's list, in which case the code is
// unchanged and the point of the call is the rule evaluated at the end.
void TfrmEmissaoNota::dblkcbxMunicipioInicioTranspClick()
{
    if (!escrevendo())
        return;
    sincronizaTransporte();
    ConjuntoDados *n = Conjunto();
    const db::Valor cod = n->valor(QStringLiteral("COD_MUNICIP_INI_TRANSP"));
    if (TdmMunicipio *m = dmMunicipio(); m && !cod.ehNulo())
        n->defineValor(QStringLiteral("DESC_MUNICIP_INI_TRANSP"),
                       m->cdsMunIni.procura({QStringLiteral("COD_MUNICIPIO")}, {cod}, QStringLiteral("DESC_MUNICIPIO")));
    avaliaMunicipioInicio();
}

// The start municipality against the recipient's, its rule's state applied
// (the typed transport values already taken in).
void TfrmEmissaoNota::avaliaMunicipioInicio()
{
    const db::Valor cod = Conjunto()->valor(QStringLiteral("COD_MUNICIP_INI_TRANSP"));
    const TRemetDestinTransp *d = m_estado->ObjDestinatario.get();
    // Zero stands for "not known" on both sides: a null start code and a missing recipient each
    // become 0. The recipient is read without being created, so evaluating the rule leaves the
    // parties as they were.
    m_transporte.AvaliaMunicipioInicioTransporte(cod.ehNulo() ? 0 : int(cod.inteiro()), d ? d->CodMunicipio() : 0,
                                                 m_estado->EdicaoEmAndamento);
    AplicaEstadoTransporte();
}

// Reduces a party to what the transport rules need: its document and the class of its state
// registration. The rules themselves never see the party object.
DadosTransportador TfrmEmissaoNota::dadosTransportador(const TRemetDestinTransp &t)
{
    const QString ie = t.InscEstadual();
    // A blank registration is not sent to the verifier and counts as not valid for "QK". Otherwise
    // a result of 0 from Consiste() means that it passed.
    const bool validaSede = !ie.trimmed().isEmpty() && inscricao::verificador().Consiste(ie, QStringLiteral("QK")) == 0;
    return {.cpfCnpj = t.CpfCnpj(), .inscricao = ClassificaInscricao(ie, validaSede)};
}

// ---------------------------------------------------------------- parties

TRemetDestinTransp *TfrmEmissaoNota::parte(int tipo) const
{
    // The party objects are created first, so callers may dereference the result directly, even
    // just after one was cleared. Tipo 1 is the sender, 2 the recipient, and any other number the
    // carrier. The object stays owned by m_estado; do not keep the pointer past a call that clears
    // that party.
    m_estado->CriaObjetosPartes();
    return tipo == 1 ? m_estado->ObjRemetente.get() : tipo == 2 ? m_estado->ObjDestinatario.get()
                                                                : m_estado->ObjTransportador.get();
}

namespace {

// The register row (or party copy) into a party object.
void copiaParte(TRemetDestinTransp &p, const ConjuntoDados &c, const QString &campoNome)
{
    // A column the dataset does not have reads as empty text. This lets one routine serve datasets
    // with different sets of columns, since not every party has every field.
    const auto t = [&c](const char *campo) {
        const dataset::Campo *f = c.procuraCampo(QLatin1String(campo));
        return f ? f->valor().texto().trimmed() : QString();
    };
    // The numeric counterpart: a missing column and a null both give 0, which the callers take as
    // no municipality.
    const auto i = [&c](const char *campo) {
        const dataset::Campo *f = c.procuraCampo(QLatin1String(campo));
        return f && !f->valor().ehNulo() ? int(f->valor().inteiro()) : 0;
    };
    // Starts from a blank party so that nothing of the previous one survives. It matters most for
    // the name below, which is set only if its column exists. The object is overwritten in place,
    // so pointers to it stay good.
    p = TRemetDestinTransp();
    p.setCodEmitente(t("COD_EMITENTE"));
    p.setCodRemetDestTransp(t("COD_REMET_DEST_TRANSP"));
    if (const dataset::Campo *f = c.procuraCampo(campoNome))
        p.setDescRemetDestinTransp(f->valor().texto().trimmed());
    p.setCpfCnpj(t("CPF_CNPJ"));
    p.setInscEstadual(t("IE"));
    p.setTipoLogradouro(t("TIPO_LOGRADOURO"));
    p.setLogradouro(t("LOGRADOURO"));
    p.setBairro(t("BAIRRO"));
    p.setFoneFax(t("FONE_FAX"));
    p.setNumero(i("NUMERO"));
    p.setCodTipoComplemento1(t("COD_TIPO_COMPLEMENTO1"));
    p.setCodTipoComplemento2(t("COD_TIPO_COMPLEMENTO2"));
    p.setCodTipoComplemento3(t("COD_TIPO_COMPLEMENTO3"));
    p.setCodTipoComplemento4(t("COD_TIPO_COMPLEMENTO4"));
    p.setCodTipoComplemento5(t("COD_TIPO_COMPLEMENTO5"));
    p.setCodTipoComplemento6(t("COD_TIPO_COMPLEMENTO6"));
    p.setDescComplemento1(t("DESC_COMPLEMENTO1"));
    p.setDescComplemento2(t("DESC_COMPLEMENTO2"));
    p.setDescComplemento3(t("DESC_COMPLEMENTO3"));
    p.setDescComplemento4(t("DESC_COMPLEMENTO4"));
    p.setDescComplemento5(t("DESC_COMPLEMENTO5"));
    p.setDescComplemento6(t("DESC_COMPLEMENTO6"));
    p.setDistrito(t("DISTRITO"));
    p.setCep(t("CEP"));
    p.setCodMunicipio(i("COD_MUNICIPIO"));
    p.setDescMunicipio(t("DESC_MUNICIPIO"));
    p.setSiglaUF(t("SIGLA_UF"));
    p.setDescPais(t("DESC_PAIS"));
    p.setTipoIdentificacao(t("DESC_TIPO_IDENTIFICACAO"));
}

} // namespace

// Only shows: it reads the party object and fills the read-only side of the tab, without touching
// the header. ExibeParte() does the storing.
void TfrmEmissaoNota::exibeBoxesParte(const QString &prefixo, const TRemetDestinTransp &p, const QString &tipo)
{
    // A box that is not found is skipped without notice, so a name that differs from the one given
    // in montaParte() leaves that box empty and raises no error.
    const auto poe = [this, &prefixo](const QString &nome, const QString &texto) {
        if (auto *e = findChild<QLineEdit *>(prefixo + nome))
            e->setText(texto);
    };
    poe(QStringLiteral("CpfCnpj"), documento(p.CpfCnpj()));
    poe(QStringLiteral("Tipo"), tipo);
    poe(QStringLiteral("IE"), FormataMascara(5, p.InscEstadual()));
    poe(QStringLiteral("Descricao"), p.DescRemetDestinTransp());
    poe(QStringLiteral("TpLog"), p.TipoLogradouro());
    poe(QStringLiteral("Log"), p.Logradouro());
    poe(QStringLiteral("Num"), QString::number(p.Numero()));
    poe(QStringLiteral("Bairro"), p.Bairro());
    const QString tipos[] = {p.CodTipoComplemento1(), p.CodTipoComplemento2(), p.CodTipoComplemento3(),
                             p.CodTipoComplemento4(), p.CodTipoComplemento5(), p.CodTipoComplemento6()};
    const QString textos[] = {p.DescComplemento1(), p.DescComplemento2(), p.DescComplemento3(),
                              p.DescComplemento4(), p.DescComplemento5(), p.DescComplemento6()};
    for (int n = 0; n < 6; ++n) {
        // The arrays count from 0 and the box names from 01: index 0 goes to "TpCompl01" and
        // "Compl01", index 5 to "TpCompl06" and "Compl06".
        const QString s = QStringLiteral("%1").arg(n + 1, 2, 10, QLatin1Char('0'));
        poe(QStringLiteral("TpCompl") + s, FormataMascara(3, tipos[n]));
        poe(QStringLiteral("Compl") + s, FormataMascara(3, textos[n]));
    }
    poe(QStringLiteral("UF"), p.SiglaUF());
    poe(QStringLiteral("Cidade"), p.DescMunicipio());
    poe(prefixo == QStringLiteral("edtRem") ? QStringLiteral("Cep") : QStringLiteral("CEP"), FormataMascara(2, p.Cep()));
    poe(QStringLiteral("Distrito"), FormataMascara(3, p.Distrito()));
    poe(QStringLiteral("Pais"), p.DescPais());
}

// The search is recursive, so boxes inside groups and complement pages are found too. Only names
// with the prefix are emptied; other edit boxes on the same tab keep their text.
void TfrmEmissaoNota::limpaCaixas(QWidget *aba, const QString &prefixo)
{
    for (QLineEdit *e : aba->findChildren<QLineEdit *>())
        if (e->objectName().startsWith(prefixo))
            e->clear();
}

void TfrmEmissaoNota::LimpaExibicaoRemetente() { limpaCaixas(abas[3], QStringLiteral("edtRem")); }

void TfrmEmissaoNota::LimpaExibicaoDestinatario() { limpaCaixas(abas[4], QStringLiteral("edtDest")); }

void TfrmEmissaoNota::LimpaExibicaoTransportador() { limpaCaixas(abas[6], QStringLiteral("edtTRANSP_")); }

// Makes a dataset row the invoice's sender (1), recipient (2) or carrier (3): the row goes into
// the party object, then into the boxes, then its name and document into the header. The carrier
// takes a separate path because choosing one also changes the transport rules' state.
void TfrmEmissaoNota::ExibeParte(int tipo, ConjuntoDados &conjunto, bool mantemMunicipio)
{
    ConjuntoDados *n = Conjunto();
    if (tipo == 3) {
        // The typed transport values are taken in before the rule runs, since applying its result
        // writes all of them back to the header.
        sincronizaTransporte();
        ExibeTransportador(conjunto);
        m_transporte.TransportadorEscolhido(dadosTransportador(*parte(3)), FreteAplicavel(), m_estado->EdicaoEmAndamento);
        // A discard still pending from an earlier rule would make the next line erase the carrier
        // just shown, so it is cancelled first.
        m_transporte.Estado().transportadorDescartado = false;
        AplicaEstadoTransporte();
        return;
    }
    const bool remetente = tipo == 1;
    TRemetDestinTransp &p = *parte(tipo);
    if (remetente)
        LimpaExibicaoRemetente();
    else
        LimpaExibicaoDestinatario();
    copiaParte(p, conjunto, remetente ? QStringLiteral("DESC_REMETENTE") : QStringLiteral("DESC_DESTINATARIO"));
    exibeBoxesParte(remetente ? QStringLiteral("edtRem") : QStringLiteral("edtDest"), p,
                    remetente ? QStringLiteral("REMETENTE") : QStringLiteral("DESTINATÁRIO"));
    // Outside editing, the party is shown but the header is left alone, so the same method can
    // display a stored invoice.
    if (n && n->emEdicao()) {
        n->defineValor(remetente ? QStringLiteral("DESC_REMETENTE") : QStringLiteral("DESC_DESTINATARIO"),
                       p.DescRemetDestinTransp());
        n->defineValor(remetente ? QStringLiteral("REMETENTE_CPF_CNPJ") : QStringLiteral("DESTINATARIO_CPF_CNPJ"),
                       p.CpfCnpj());
        // The transport starts where the sender is, unless changed.
        if (remetente && !mantemMunicipio && p.CodMunicipio() > 0) {
            // A party without a municipality has code 0 and does not reach this point, so the
            // start already stored is kept. With mantemMunicipio the stored start is kept as well,
            // even for a sender that has a code.
            n->defineValor(QStringLiteral("COD_MUNICIP_INI_TRANSP"), p.CodMunicipio());
            if (TdmMunicipio *m = dmMunicipio())
                n->defineValor(QStringLiteral("DESC_MUNICIP_INI_TRANSP"),
                               m->cdsMunIni.procura({QStringLiteral("COD_MUNICIPIO")}, {p.CodMunicipio()},
                                                    QStringLiteral("DESC_MUNICIPIO")));
        }
    }
}

// Fills the carrier's object, boxes and header fields. The rules are not consulted here;
// ExibeParte() does that after this returns, using the object filled here.
void TfrmEmissaoNota::ExibeTransportador(ConjuntoDados &conjunto)
{
    TRemetDestinTransp &t = *parte(3);
    copiaParte(t, conjunto, QStringLiteral("DESC_TRANSPORTADOR"));
    LimpaExibicaoTransportador();
    // No document means no carrier: the boxes stay empty and the header is not written.
    if (t.CpfCnpj().isEmpty())
        return;
    const auto poe = [this](const char *nome, const QString &texto) {
        if (auto *e = findChild<QLineEdit *>(QLatin1String(nome)))
            e->setText(texto);
    };
    poe("edtTRANSP_CPF_CNPJ", documento(t.CpfCnpj()));
    // The registration mask is applied only to carriers from "QK"; one from another state is shown
    // as stored, because its format is different.
    poe("edtTRANSP_IE", t.SiglaUF() == QStringLiteral("QK") ? FormataMascara(5, t.InscEstadual()) : t.InscEstadual());
    poe("edtTRANSP_DESCRICAO", t.DescRemetDestinTransp());
    // The address is joined into one box: type "RUA", street "DAS FLORES" and number 10 show as
    // "RUA: DAS FLORES, 10".
    poe("edtTRANSP_LOGRADOURO", t.TipoLogradouro() + QStringLiteral(": ") + t.Logradouro() + QStringLiteral(", ")
                                    + QString::number(t.Numero()));
    poe("edtTRANSP_BAIRRO_DISTRITO",
        t.Distrito().isEmpty() ? t.Bairro() : t.Bairro() + QStringLiteral(" / ") + t.Distrito());
    poe("edtTRANSP_MUNICIPIO", t.DescMunicipio());
    poe("edtTRANSP_UF", t.SiglaUF());
    poe("edtTRANSP_CEP", FormataMascara(2, t.Cep()));
    if (ConjuntoDados *n = Conjunto(); n && n->emEdicao()) {
        n->defineValor(QStringLiteral("DESC_TRANSPORTADOR"), t.DescRemetDestinTransp());
        n->defineValor(QStringLiteral("TRANSPORTADOR_CPF_CNPJ"), t.CpfCnpj());
    }
}

void TfrmEmissaoNota::btnPesquisaRemetenteClick()
{
    if (!escrevendo())
        return;
    auto busca = TURXfrmAncestral::Cria<TfrmBuscaRemetenteDestinatario>(this);
    // The current sender is dropped before the search opens, so cancelling the search leaves the
    // tab empty. The recipient and carrier searches keep the current party until another is
    // chosen.
    LimpaExibicaoRemetente();
    m_estado->LimpaRemetente();
    busca->TipoBusca = busca::Remetente;
    busca->TipoNota = Conjunto()->valor(QStringLiteral("TIPO_NOTA")).texto().trimmed();
    busca->TipoIdentificacao = Conjunto()->valor(QStringLiteral("DESC_TIPO_REQUERENTE")).texto().trimmed();
    busca->setWindowTitle(QStringLiteral("Busca Remetente"));
    if (ExecutaBusca(*busca) && dmRemetente()) {
        // The order counts. ExibeParte() may store a new start municipality, the presumed credit
        // is evaluated with the new sender in place, and the transport values are then taken in
        // again so that the municipality rule works on the current header.
        ExibeParte(1, dmRemetente()->cdsRemetente, false);
        AvaliaCreditoPresumido();
        sincronizaTransporte();
        avaliaMunicipioInicio();
    }
}

void TfrmEmissaoNota::btnPesquisaDestinatarioClick()
{
    if (!escrevendo())
        return;
    auto busca = TURXfrmAncestral::Cria<TfrmBuscaRemetenteDestinatario>(this);
    busca->TipoBusca = busca::Destinatario;
    busca->TipoNota = Conjunto()->valor(QStringLiteral("TIPO_NOTA")).texto().trimmed();
    busca->TipoIdentificacao = Conjunto()->valor(QStringLiteral("DESC_TIPO_REQUERENTE")).texto().trimmed();
    busca->setWindowTitle(QStringLiteral("Busca Destinatário"));
    // Nothing is changed unless the search is confirmed and its data module exists.
    if (ExecutaBusca(*busca) && dmDestinatario()) {
        ExibeParte(2, dmDestinatario()->cdsDestinatario, false);
        AvaliaCreditoPresumido();
        sincronizaTransporte();
        // The start municipality is compared with the recipient's, so a new recipient can change
        // the result even though the start itself did not move.
        avaliaMunicipioInicio();
    }
}

void TfrmEmissaoNota::btnPesquisaTransportadorClick()
{
    if (!escrevendo())
        return;
    auto busca = TURXfrmAncestral::Cria<TfrmBuscaRemetenteDestinatario>(this);
    // With own transport the carrier is one of the invoice's parties, so the search gets the
    // sender's and the recipient's codes and is limited to them. The other types search the
    // carriers. A party not chosen yet gives an empty code, since parte() creates the object.
    if (EhProprio(TipoDe(dbrgrpTRANSP_TIPO->ItemTexto()))) {
        busca->CodigoParte1 = parte(1)->CodRemetDestTransp();
        busca->CodigoParte2 = parte(2)->CodRemetDestTransp();
        busca->TipoBusca = busca::PartesNota;
    } else {
        busca->TipoBusca = busca::Transportadores;
    }
    busca->setWindowTitle(QStringLiteral("Busca Transportador"));
    // No rule is called afterwards, unlike in the other two searches: for the carrier,
    // ExibeParte() already takes in the typed values, runs the rule and applies its state.
    if (ExecutaBusca(*busca) && dmTransportador())
        ExibeParte(3, dmTransportador()->cdsTransportador, false);
}
