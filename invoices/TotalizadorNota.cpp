/*
 * Recomputes the money of one invoice and puts the results back into the item and header datasets.
 * Stored rate keys become percentages through the lookup given at construction, the arithmetic is
 * left to the calculo functions, and header writes pass through defineNota, which drops them
 * unless the header is open in edit. AtualizaTotaisNota is the full path: item taxes, sums of the
 * items, ICMS to pay, then the invoice total. The later steps read header fields that the earlier
 * ones have just written, so their order matters.
 */
#include "TotalizadorNota.h"
#include "CalculoNota.h"
#include "VEKdmItensNota.h"
#include "VEKdmNotaFiscal.h"
#include "RegrasTransporte.h"
#include "core/ExigeModulo.h"

using namespace vek;
using dataset::ConjuntoDados;

namespace {

// A null key becomes 0, the same value that CalculaIcmsFrete takes to mean that no rate was
// chosen.
int chave(const db::Valor &v) { return v.ehNulo() ? 0 : int(v.inteiro()); }

// Walks the items with the bound controls quiet and comes back to the row
// the user was on.
class Percurso {
public:
    // The bookmark is taken while the cursor is still on the user's row; the walk that follows
    // moves it away.
    explicit Percurso(ConjuntoDados &c) : m_c(c), m_marca(c.marcador()) { c.desabilitaControles(); }
    ~Percurso()
    {
        // An exception must not leave a destructor, least of all while another one is unwinding
        // the stack. A failed return to the bookmark is therefore dropped, and the controls are
        // enabled again in either case.
        try {
            if (m_c.ativo() && !m_c.vazio())
                m_c.vaiParaMarcador(m_marca);
        } catch (...) {
        }
        m_c.habilitaControles();
    }

private:
    ConjuntoDados &m_c;
    dataset::Marcador m_marca;
};

// The sums of the items as they stand (zero without items).
calculo::TotaisNota somaItens(const ConjuntoDados &itens)
{
    calculo::TotaisNota t;
    if (!itens.ativo())
        return t;
    const auto &cTotal = itens.campo(QStringLiteral("VLR_TOTAL_ITEM"));
    const auto &cBase = itens.campo(QStringLiteral("VLR_BS_CALC_REDUZ_ITEM"));
    const auto &cIcms = itens.campo(QStringLiteral("VLR_ALIQ_ICMS_ITEM"));
    const auto &cCred = itens.campo(QStringLiteral("VLR_CRED_PRESUMIDO_ITEM"));
    // Rows are read by position, so the cursor stays put and no Percurso is needed here.
    for (int p = 0; p < itens.quantidade(); ++p) {
        t.produtos += Money::deValor(itens.valorEm(p, cTotal));
        t.base += Money::deValor(itens.valorEm(p, cBase));
        t.icms += Money::deValor(itens.valorEm(p, cIcms));
        t.credito += Money::deValor(itens.valorEm(p, cCred));
    }
    return t;
}

} // namespace

// One item as read from its row: the amounts for the calculation, and beside them the rate keys
// that calculaItens later turns into percentages.
struct TTotalizadorNota::Item {
    calculo::ItemImposto imposto;
    int codReducao = 0, codAliquota = 0, codCredito = 0;
};

// Both datasets are held by reference, so they must outlive this object.
TTotalizadorNota::TTotalizadorNota(ConjuntoDados &nota, ConjuntoDados &itens, ConsultaAliquota aliquota)
    : m_nota(nota), m_itens(itens), m_aliquota(std::move(aliquota))
{
}

TTotalizadorNota TTotalizadorNota::DoProcesso()
{
    // The lookup captures the module's raw pointer, so the returned object must not be used after
    // dmNotaFiscal is gone.
    TdmNotaFiscal *nf = &exigeModulo(dmNotaFiscal(), "dmNotaFiscal");
    return TTotalizadorNota(nf->cdsNotaFiscal, exigeModulo(dmItensNota(), "dmItensNota").cdsItens_Nota,
                            [nf](int k) { return nf->ObtemAliquota(k); });
}

Money TTotalizadorNota::valorNota(const QString &campo) const { return Money::deValor(m_nota.valor(campo)); }

bool TTotalizadorNota::podeGravarNota() const
{
    return m_nota.ativo() && m_nota.emEdicao();
}

void TTotalizadorNota::defineNota(const QString &campo, Money valor)
{
    // Outside an open edit the amount is silently dropped. A caller that needs the value stored
    // has to put the header in edit first.
    if (podeGravarNota())
        m_nota.defineValor(campo, valor.paraValor());
}

bool TTotalizadorNota::SomaFreteNota() const
{
    return m_nota.ativo() && m_nota.valor(QStringLiteral("SOMAR_FRETE_TOTAL_NOTA")).texto().trimmed() == transporte::kSim;
}

QList<TTotalizadorNota::Item> TTotalizadorNota::leItens() const
{
    QList<Item> r;
    if (!m_itens.ativo())
        return r;
    const auto &cTotal = m_itens.campo(QStringLiteral("VLR_TOTAL_ITEM"));
    const auto &cFrete = m_itens.campo(QStringLiteral("VLR_FRETE_ITEM"));
    const auto &cCst = m_itens.campo(QStringLiteral("COD_CST"));
    const auto &cRed = m_itens.campo(QStringLiteral("COD_BS_CALC_REDUZ_ITEM"));
    const auto &cAliq = m_itens.campo(QStringLiteral("COD_ALIQ_ICMS_ITEM"));
    const auto &cCred = m_itens.campo(QStringLiteral("COD_CRED_PRESUMIDO_ITEM"));
    for (int p = 0; p < m_itens.quantidade(); ++p) {
        Item i;
        i.imposto.total = Money::deValor(m_itens.valorEm(p, cTotal));
        i.imposto.frete = Money::deValor(m_itens.valorEm(p, cFrete));
        i.imposto.cst = chave(m_itens.valorEm(p, cCst));
        i.codReducao = chave(m_itens.valorEm(p, cRed));
        i.codAliquota = chave(m_itens.valorEm(p, cAliq));
        i.codCredito = chave(m_itens.valorEm(p, cCred));
        r << i;
    }
    return r;
}

// Without freight the shares already stored in VLR_FRETE_ITEM enter the calculation and stay as
// they are.
void TTotalizadorNota::CalculaImpostosItens() { calculaItens(false); }

// Taxes of every item, with the freight shares computed first when asked;
// each row written once (shares, base, ICMS, credit together).
void TTotalizadorNota::calculaItens(bool comFrete)
{
    if (!m_itens.ativo() || m_itens.vazio())
        return;
    // An edit still open on an item is posted first, so that the reading below and the moves of
    // the cursor start from a finished row.
    if (m_itens.emEdicao())
        m_itens.grava();
    QList<Item> itens = leItens();
    QList<Money> totais;
    for (const Item &i : itens)
        totais << i.imposto.total;
    // There is one share per item, in the order of the rows; the loops below use the same position
    // p for the share, the tax result and the row.
    const QList<Money> partes = comFrete ? calculo::RateiaFrete(valorNota(QStringLiteral("VLR_FRETE")), SomaFreteNota(), totais)
                                         : QList<Money>();
    QList<calculo::ItemImposto> entrada;
    for (qsizetype p = 0; p < itens.size(); ++p) {
        Item &i = itens[p];
        if (comFrete)
            i.imposto.frete = partes[p];
        // The percentages are those of each item's own stored keys.
        i.imposto.reducao = m_aliquota(i.codReducao);
        i.imposto.aliquota = m_aliquota(i.codAliquota);
        i.imposto.credito = m_aliquota(i.codCredito);
        entrada << i.imposto;
    }
    const Money despesas = calculo::DespesasBase(m_nota.valor(QStringLiteral("NATUREZA_OPER")).texto().trimmed(),
                                                 valorNota(QStringLiteral("VLR_OUTRAS_DESP_ACESSORIAIS")),
                                                 valorNota(QStringLiteral("VLR_SEGURO")));
    const QList<calculo::ImpostoItem> impostos = calculo::CalculaImpostosItens(entrada, despesas);
    // From here to the end of the function the cursor moves. The rows must keep the order and
    // number they had in leItens, because partes[p] and impostos[p] are matched to them by
    // position alone.
    Percurso percurso(m_itens);
    for (int p = 0; p < m_itens.quantidade(); ++p) {
        m_itens.vaiPara(p);
        m_itens.edita();
        if (comFrete)
            m_itens.defineValor(QStringLiteral("VLR_FRETE_ITEM"), partes[p].paraValor());
        m_itens.defineValor(QStringLiteral("VLR_BS_CALC_REDUZ_ITEM"), impostos[p].base.paraValor());
        m_itens.defineValor(QStringLiteral("VLR_ALIQ_ICMS_ITEM"), impostos[p].icms.paraValor());
        m_itens.defineValor(QStringLiteral("VLR_CRED_PRESUMIDO_ITEM"), impostos[p].credito.paraValor());
        m_itens.grava();
    }
}

bool TTotalizadorNota::AtualizaTotaisNota()
{
    // Having nothing to do counts as accepted; false is kept for a refused certificate.
    if (!podeGravarNota() || m_nota.valor(QStringLiteral("SQ_NOTA_FISCAL")).texto().trimmed().isEmpty())
        return true;
    calculaItens(true);
    // The sums come from the rows just posted, so they agree with what the items now hold.
    const calculo::TotaisNota t = somaItens(m_itens);
    gravaSomasImpostos(t);
    defineNota(QStringLiteral("VLR_TOTAL_PROD_PREST"), t.produtos);
    m_totalItensTexto = t.produtos.formata(u"###,###,##0.0000");
    // Reads the ICMS and credit sums back from the header, so gravaSomasImpostos has to run before
    // it. In the same way CalculaValorTotalNota needs VLR_TOTAL_PROD_PREST. A refused certificate
    // does not stop the total from being written.
    const bool aceito = CalculaIcmsRecolher();
    CalculaValorTotalNota();
    return aceito;
}

void TTotalizadorNota::gravaSomasImpostos(const calculo::TotaisNota &t)
{
    defineNota(QStringLiteral("VLR_BASE_CALC_ICMS_OPER_PREST"), t.base);
    defineNota(QStringLiteral("VLR_ICMS_OPER_PREST"), t.icms);
    defineNota(QStringLiteral("VLR_CRED_PRES_PROD"), t.credito);
}

bool TTotalizadorNota::CalculaIcmsRecolher()
{
    const calculo::IcmsRecolher r =
        calculo::CalculaIcmsRecolher(valorNota(QStringLiteral("VLR_ICMS_OPER_PREST")),
                                     valorNota(QStringLiteral("VLR_CRED_PRES_PROD")),
                                     valorNota(QStringLiteral("VLR_CERTIF_CREDTO_PR")));
    // The certificate field is rewritten only on refusal; an accepted certificate keeps what the
    // user typed.
    if (r.recusado)
        defineNota(QStringLiteral("VLR_CERTIF_CREDTO_PR"), r.certificado);
    defineNota(QStringLiteral("VLR_ICMS_RECOLHER"), r.valor);
    return !r.recusado;
}

void TTotalizadorNota::CalculaValorTotalNota()
{
    defineNota(QStringLiteral("VLR_TOTAL_VEK"), calculo::TotalNota(valorNota(QStringLiteral("VLR_TOTAL_PROD_PREST")),
                                                                   valorNota(QStringLiteral("VLR_FRETE")),
                                                                   SomaFreteNota()));
}

void TTotalizadorNota::CalculaIcmsFrete()
{
    // Despite their VLR_ prefix these two fields hold rate keys, not amounts. Key 0 skips the
    // lookup and counts as a zero percentage.
    const int aliquota = chave(m_nota.valor(QStringLiteral("VLR_ALIQ_FRETE")));
    const int credito = chave(m_nota.valor(QStringLiteral("VLR_CREDTO_PRES")));
    defineNota(QStringLiteral("VLR_ICMS_FRTE"),
               calculo::IcmsFrete(valorNota(QStringLiteral("VLR_FRETE")), aliquota ? m_aliquota(aliquota) : Money(),
                                  credito ? m_aliquota(credito) : Money()));
}

bool TTotalizadorNota::RenumeraItensETotaliza()
{
    if (m_itens.ativo() && !m_itens.vazio()) {
        if (m_itens.emEdicao())
            m_itens.grava();
        Percurso percurso(m_itens);
        for (int p = 0; p < m_itens.quantidade(); ++p) {
            m_itens.vaiPara(p);
            m_itens.edita();
            // Positions count from 0 and item numbers from 1: after the second of four items is
            // deleted, the rows at 0, 1 and 2 get 1, 2 and 3.
            m_itens.defineValor(QStringLiteral("ITEM_NOTA"), p + 1);
            m_itens.grava();
        }
    }
    // Taxes are not recomputed here, the stored ones are added up. The product sum goes to the
    // tab's text alone; VLR_TOTAL_PROD_PREST and VLR_TOTAL_VEK keep their values.
    const calculo::TotaisNota t = somaItens(m_itens);
    gravaSomasImpostos(t);
    m_totalItensTexto = t.produtos.formata(u"#,###,###,###,##0.00");
    return CalculaIcmsRecolher();
}

void TTotalizadorNota::ZeraValoresNota()
{
    // The list mixes amounts, volume figures and the two freight keys, for which zero means that
    // none is chosen. The header must already be in edit, or defineNota skips them all.
    for (const char *c : {"VLR_ALIQ_FRETE", "VLR_BASE_CALC_ICMS_OPER_PREST", "VLR_BS_CALC_ICMS_ST_OPER_PREST",
                          "VLR_CERTIF_CREDTO_PR", "VLR_CREDTO_PRES", "VLR_FRETE", "VLR_ICMS_FRTE", "VLR_ICMS_OPER_PREST",
                          "VLR_ICMS_RECOLHER", "VLR_ICMS_ST_OPER_PREST", "VLR_OUTRAS_DESP_ACESSORIAIS", "VLR_SEGURO",
                          "VLR_TOTAL_IPI", "VLR_TOTAL_VEK", "VLR_TOTAL_PROD_PREST", "VOL_NUMERO", "VOL_PESO_BRT",
                          "VOL_PESO_LIQ", "VOL_QUANT", "VLR_CRED_PRES_PROD", "VLR_RESSARCIMENTO"})
        defineNota(QLatin1String(c), Money());
}
