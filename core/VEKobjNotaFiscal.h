/*
 * Holds one invoice in memory as plain values: each setter stores what it is given, and each
 * getter hands it back unchanged. Nothing is validated, summed or derived here, so totals,
 * descriptions and codes agree only if the code filling the object makes them agree. The three
 * parties are raw pointers that start null, while the items are a list held by value that can be
 * read, edited in place or replaced whole. Because no copy operation is declared, copying an
 * invoice copies the item list as a value but leaves both copies pointing at the same party
 * objects.
 */
#pragma once
// TNotaFiscal: one whole invoice (a row of NOTA_FISCAL; each scalar property is
// the column of the same words in upper case with underscores), with its
// items and references to its three party copies.
//
// The party objects (Remetente, Destinatario, Transportador) belong to whoever
// created them; the invoice only points at them. ItensNota is owned: the
// items in item-number order, an empty list for an invoice without items.
// Amounts, rates, weights and counts are Money (the columns are fixed-point).
#include "core/Money.h"
#include "core/VEKobjItensNota.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

// A forward declaration is enough because only pointers to the type appear below; code that looks
// inside a party must include VEKobjRemetDestinTransp.h itself.
class TRemetDestinTransp;

// There is no declared constructor or destructor: the in-class initialisers give the starting
// state, and destroying an invoice frees its items but never deletes a party.
class TNotaFiscal {
public:
    QString TranspJaContratado() const { return m_TranspJaContratado; }
    void setTranspJaContratado(const QString &valor) { m_TranspJaContratado = valor; }
    QString DescTipoCirc() const { return m_DescTipoCirc; }
    void setDescTipoCirc(const QString &valor) { m_DescTipoCirc = valor; }
    QString DescMunicipIniTransp() const { return m_DescMunicipIniTransp; }
    void setDescMunicipIniTransp(const QString &valor) { m_DescMunicipIniTransp = valor; }
    // Amounts are passed and returned by value, so changing a returned Money does not touch the
    // invoice; the result has to go back through the setter.
    Money VlrTotalIpi() const { return m_VlrTotalIpi; }
    void setVlrTotalIpi(Money valor) { m_VlrTotalIpi = valor; }
    Money VolPesoBrt() const { return m_VolPesoBrt; }
    void setVolPesoBrt(Money valor) { m_VolPesoBrt = valor; }
    Money VlrSeguro() const { return m_VlrSeguro; }
    void setVlrSeguro(Money valor) { m_VlrSeguro = valor; }
    // Null until a recipient is set, so test it before use. The method is const, yet the pointer
    // it returns is not to const: the party can be modified even through a const invoice.
    TRemetDestinTransp *Destinatario() const { return m_Destinatario; }
    // Only the pointer is replaced. The party pointed at before is not deleted, and the new one
    // must outlive every use made of it through this invoice.
    void setDestinatario(TRemetDestinTransp *valor) { m_Destinatario = valor; }
    QString TranspIdentificacao() const { return m_TranspIdentificacao; }
    void setTranspIdentificacao(const QString &valor) { m_TranspIdentificacao = valor; }
    Money VolQuant() const { return m_VolQuant; }
    void setVolQuant(Money valor) { m_VolQuant = valor; }
    // The time is kept as text, apart from the QDateTime properties; setting one does not update
    // the other.
    QString Hora() const { return m_Hora; }
    void setHora(const QString &valor) { m_Hora = valor; }
    QString DadosAdicLicAmbiental() const { return m_DadosAdicLicAmbiental; }
    void setDadosAdicLicAmbiental(const QString &valor) { m_DadosAdicLicAmbiental = valor; }
    Money VlrBsCalcIcmsStOperPrest() const { return m_VlrBsCalcIcmsStOperPrest; }
    void setVlrBsCalcIcmsStOperPrest(Money valor) { m_VlrBsCalcIcmsStOperPrest = valor; }
    Money VolPesoLiq() const { return m_VolPesoLiq; }
    void setVolPesoLiq(Money valor) { m_VolPesoLiq = valor; }
    Money VlrCredPresProd() const { return m_VlrCredPresProd; }
    void setVlrCredPresProd(Money valor) { m_VlrCredPresProd = valor; }
    Money VlrCredtoPres() const { return m_VlrCredtoPres; }
    void setVlrCredtoPres(Money valor) { m_VlrCredtoPres = valor; }
    QString NaturezaOper() const { return m_NaturezaOper; }
    void setNaturezaOper(const QString &valor) { m_NaturezaOper = valor; }
    QString CodEmitente() const { return m_CodEmitente; }
    void setCodEmitente(const QString &valor) { m_CodEmitente = valor; }
    QString VolEspecie() const { return m_VolEspecie; }
    void setVolEspecie(const QString &valor) { m_VolEspecie = valor; }
    Money VlrIcmsStOperPrest() const { return m_VlrIcmsStOperPrest; }
    void setVlrIcmsStOperPrest(Money valor) { m_VlrIcmsStOperPrest = valor; }
    // The code and DescCfop are independent fields: after changing the code, set the description
    // as well, or the invoice carries the old text beside the new number.
    int CodCfop() const { return m_CodCfop; }
    void setCodCfop(int valor) { m_CodCfop = valor; }
    Money VlrBaseCalcIcmsOperPrest() const { return m_VlrBaseCalcIcmsOperPrest; }
    void setVlrBaseCalcIcmsOperPrest(Money valor) { m_VlrBaseCalcIcmsOperPrest = valor; }
    QString TipoNota() const { return m_TipoNota; }
    void setTipoNota(const QString &valor) { m_TipoNota = valor; }
    QString DescCfop() const { return m_DescCfop; }
    void setDescCfop(const QString &valor) { m_DescCfop = valor; }
    // Starts at 0, so a 0 read here may be a stored value or simply a status that was never set.
    int CodStatus() const { return m_CodStatus; }
    void setCodStatus(int valor) { m_CodStatus = valor; }
    Money VlrOutrasDespAcessoriais() const { return m_VlrOutrasDespAcessoriais; }
    void setVlrOutrasDespAcessoriais(Money valor) { m_VlrOutrasDespAcessoriais = valor; }
    QString TranspPlaca() const { return m_TranspPlaca; }
    void setTranspPlaca(const QString &valor) { m_TranspPlaca = valor; }
    QString DestiIndCoop() const { return m_DestiIndCoop; }
    void setDestiIndCoop(const QString &valor) { m_DestiIndCoop = valor; }
    QString TranspTipo() const { return m_TranspTipo; }
    void setTranspTipo(const QString &valor) { m_TranspTipo = valor; }
    QString TranspRenavam() const { return m_TranspRenavam; }
    void setTranspRenavam(const QString &valor) { m_TranspRenavam = valor; }
    Money VlrFrete() const { return m_VlrFrete; }
    void setVlrFrete(Money valor) { m_VlrFrete = valor; }
    QString InscEstSubstTribut() const { return m_InscEstSubstTribut; }
    void setInscEstSubstTribut(const QString &valor) { m_InscEstSubstTribut = valor; }
    // A default QDateTime is invalid, so an invoice without an issue date is recognised with
    // isValid() or isNull(), not by comparing with some early date.
    QDateTime DataEmissao() const { return m_DataEmissao; }
    void setDataEmissao(const QDateTime &valor) { m_DataEmissao = valor; }
    // Follows the same pointer rules as Destinatario: null until set, not owned, and possibly
    // shared with copies of this invoice.
    TRemetDestinTransp *Remetente() const { return m_Remetente; }
    void setRemetente(TRemetDestinTransp *valor) { m_Remetente = valor; }
    // A Money rather than an integer, following the fixed-point column, so a caller that wants a
    // whole number has to convert it.
    Money VolNumero() const { return m_VolNumero; }
    void setVolNumero(Money valor) { m_VolNumero = valor; }
    Money VlrIcmsOperPrest() const { return m_VlrIcmsOperPrest; }
    void setVlrIcmsOperPrest(Money valor) { m_VlrIcmsOperPrest = valor; }
    QString DadosAdicGta() const { return m_DadosAdicGta; }
    void setDadosAdicGta(const QString &valor) { m_DadosAdicGta = valor; }
    QString EmitEntidAutorizEmissao() const { return m_EmitEntidAutorizEmissao; }
    void setEmitEntidAutorizEmissao(const QString &valor) { m_EmitEntidAutorizEmissao = valor; }
    QString DescTipoRequerente() const { return m_DescTipoRequerente; }
    void setDescTipoRequerente(const QString &valor) { m_DescTipoRequerente = valor; }
    // Chosen for a const invoice. It returns a reference to the list itself, so reading costs no
    // copy, but the reference must not be kept beyond the life of the invoice.
    const QList<TItensNota> &ItensNota() const { return m_ItensNota; }
    // Chosen for a non-const invoice, and lets callers append or edit items in place. Whoever does
    // so must keep the item-number order, as nothing here sorts. QList shares its data between
    // copies until one is modified, so even a non-const begin() may detach and copy the list; use
    // std::as_const when only reading.
    QList<TItensNota> &ItensNota() { return m_ItensNota; }
    // Taken by value and then moved: a caller passing a temporary or using std::move hands its
    // list over without copying the items. The previous list is replaced whole, so references,
    // pointers and iterators to the old items must not be used afterwards.
    void setItensNota(QList<TItensNota> valor) { m_ItensNota = std::move(valor); }
    QString TranspFretePorConta() const { return m_TranspFretePorConta; }
    void setTranspFretePorConta(const QString &valor) { m_TranspFretePorConta = valor; }
    QString EmitDescricaoSrf() const { return m_EmitDescricaoSrf; }
    void setEmitDescricaoSrf(const QString &valor) { m_EmitDescricaoSrf = valor; }
    // Not computed from ItensNota: adding, removing or editing an item leaves this total as it was
    // until the setter is called.
    Money VlrTotalProdPrest() const { return m_VlrTotalProdPrest; }
    void setVlrTotalProdPrest(Money valor) { m_VlrTotalProdPrest = valor; }
    QString RessarcCrdtoPresumido() const { return m_RessarcCrdtoPresumido; }
    void setRessarcCrdtoPresumido(const QString &valor) { m_RessarcCrdtoPresumido = valor; }
    // Independent of EmitDescMunicip, so the code and the name have to be set as a pair; 0 is the
    // starting value.
    int EmitCodMunicip() const { return m_EmitCodMunicip; }
    void setEmitCodMunicip(int valor) { m_EmitCodMunicip = valor; }
    Money VlrCertifCredtoPr() const { return m_VlrCertifCredtoPr; }
    void setVlrCertifCredtoPr(Money valor) { m_VlrCertifCredtoPr = valor; }
    // Only records the choice, as text. Changing it, or changing VlrFrete, does not add freight to
    // VlrTotalVek or take it away.
    QString SomarFreteTotalNota() const { return m_SomarFreteTotalNota; }
    void setSomarFreteTotalNota(const QString &valor) { m_SomarFreteTotalNota = valor; }
    QString EmitCodUnidAdm() const { return m_EmitCodUnidAdm; }
    void setEmitCodUnidAdm(const QString &valor) { m_EmitCodUnidAdm = valor; }
    Money VlrIcmsFrte() const { return m_VlrIcmsFrte; }
    void setVlrIcmsFrte(Money valor) { m_VlrIcmsFrte = valor; }
    QString EmitDescMunicip() const { return m_EmitDescMunicip; }
    void setEmitDescMunicip(const QString &valor) { m_EmitDescMunicip = valor; }
    Money VlrIcmsRecolher() const { return m_VlrIcmsRecolher; }
    void setVlrIcmsRecolher(Money valor) { m_VlrIcmsRecolher = valor; }
    QString SerieNota() const { return m_SerieNota; }
    void setSerieNota(const QString &valor) { m_SerieNota = valor; }
    // Stored as given. For example, raising VlrFrete from 10 to 15 leaves this value unchanged,
    // and the caller must set the new total.
    Money VlrTotalVek() const { return m_VlrTotalVek; }
    void setVlrTotalVek(Money valor) { m_VlrTotalVek = valor; }
    // Text, not a number. TRemetDestinTransp has a property of the same name, and setting it here
    // does not pass it on to the parties attached to the invoice.
    QString SqNotaFiscal() const { return m_SqNotaFiscal; }
    void setSqNotaFiscal(const QString &valor) { m_SqNotaFiscal = valor; }
    // Null until a carrier is set; code that reads the carrier's data must allow for an invoice
    // that has none.
    TRemetDestinTransp *Transportador() const { return m_Transportador; }
    void setTransportador(TRemetDestinTransp *valor) { m_Transportador = valor; }
    QString VolMarca() const { return m_VolMarca; }
    void setVolMarca(const QString &valor) { m_VolMarca = valor; }
    // Separate from the integer CodAliqBcFrete below: neither is looked up or worked out from the
    // other.
    Money VlrAliqFrete() const { return m_VlrAliqFrete; }
    void setVlrAliqFrete(Money valor) { m_VlrAliqFrete = valor; }
    QString DadosAdicsComplem() const { return m_DadosAdicsComplem; }
    void setDadosAdicsComplem(const QString &valor) { m_DadosAdicsComplem = valor; }
    int CodMunicipIniTransp() const { return m_CodMunicipIniTransp; }
    void setCodMunicipIniTransp(int valor) { m_CodMunicipIniTransp = valor; }
    // Being text, it keeps leading zeros, but it also compares as text: "10" sorts before "9"
    // unless both are padded to one width or converted first.
    QString NumeroNota() const { return m_NumeroNota; }
    void setNumeroNota(const QString &valor) { m_NumeroNota = valor; }
    // Not checked against DataEmissao, and invalid until set, so test it before formatting or
    // comparing.
    QDateTime DataSaidaEntrada() const { return m_DataSaidaEntrada; }
    void setDataSaidaEntrada(const QDateTime &valor) { m_DataSaidaEntrada = valor; }
    int CodAliqBcFrete() const { return m_CodAliqBcFrete; }
    void setCodAliqBcFrete(int valor) { m_CodAliqBcFrete = valor; }
    Money VlrRessarcimento() const { return m_VlrRessarcimento; }
    void setVlrRessarcimento(Money valor) { m_VlrRessarcimento = valor; }
    // The setter overwrites the number; nothing here increments it, so a caller that wants the
    // next one reads it, adds 1 and stores the result.
    int NumeroImpressao() const { return m_NumeroImpressao; }
    void setNumeroImpressao(int valor) { m_NumeroImpressao = valor; }
    int CodAliqBcCredPresFrete() const { return m_CodAliqBcCredPresFrete; }
    void setCodAliqBcCredPresFrete(int valor) { m_CodAliqBcCredPresFrete = valor; }
    QString NumeroDaeIcms() const { return m_NumeroDaeIcms; }
    void setNumeroDaeIcms(const QString &valor) { m_NumeroDaeIcms = valor; }
    // Set separately from DataHoraProtocolo; an empty text here says nothing about whether that
    // date is valid, and the reverse.
    QString ProtocoloEnvioCorvix() const { return m_ProtocoloEnvioCorvix; }
    void setProtocoloEnvioCorvix(const QString &valor) { m_ProtocoloEnvioCorvix = valor; }
    QDateTime DataHoraProtocolo() const { return m_DataHoraProtocolo; }
    void setDataHoraProtocolo(const QDateTime &valor) { m_DataHoraProtocolo = valor; }
    int CodTipoCredPresumido() const { return m_CodTipoCredPresumido; }
    void setCodTipoCredPresumido(int valor) { m_CodTipoCredPresumido = valor; }
    QString Versao() const { return m_Versao; }
    void setVersao(const QString &valor) { m_Versao = valor; }
    // Kept as given and not calculated here: changing any other property leaves it as it was, so
    // whoever relies on it must set it after the other values are final.
    QString URXCRC() const { return m_URXCRC; }
    void setURXCRC(const QString &valor) { m_URXCRC = valor; }

private:
    // QString members start null, and a null QString also answers true to isEmpty(); use isNull()
    // only where unset and empty must be told apart.
    QString m_TranspJaContratado;
    QString m_DescTipoCirc;
    QString m_DescMunicipIniTransp;
    Money m_VlrTotalIpi;
    Money m_VolPesoBrt;
    Money m_VlrSeguro;
    // Without the initialiser the pointer would be indeterminate in a new invoice and a null test
    // would mean nothing.
    TRemetDestinTransp *m_Destinatario = nullptr;
    QString m_TranspIdentificacao;
    Money m_VolQuant;
    QString m_Hora;
    QString m_DadosAdicLicAmbiental;
    Money m_VlrBsCalcIcmsStOperPrest;
    Money m_VolPesoLiq;
    Money m_VlrCredPresProd;
    Money m_VlrCredtoPres;
    QString m_NaturezaOper;
    QString m_CodEmitente;
    QString m_VolEspecie;
    Money m_VlrIcmsStOperPrest;
    // Integers need the explicit 0 for the same reason: a plain int member would otherwise start
    // with an indeterminate value.
    int m_CodCfop = 0;
    Money m_VlrBaseCalcIcmsOperPrest;
    QString m_TipoNota;
    QString m_DescCfop;
    int m_CodStatus = 0;
    Money m_VlrOutrasDespAcessoriais;
    QString m_TranspPlaca;
    QString m_DestiIndCoop;
    QString m_TranspTipo;
    QString m_TranspRenavam;
    Money m_VlrFrete;
    QString m_InscEstSubstTribut;
    QDateTime m_DataEmissao;
    TRemetDestinTransp *m_Remetente = nullptr;
    Money m_VolNumero;
    Money m_VlrIcmsOperPrest;
    QString m_DadosAdicGta;
    QString m_EmitEntidAutorizEmissao;
    QString m_DescTipoRequerente;
    // Held by value, so the items live and die with the invoice.
    QList<TItensNota> m_ItensNota;
    QString m_TranspFretePorConta;
    QString m_EmitDescricaoSrf;
    Money m_VlrTotalProdPrest;
    QString m_RessarcCrdtoPresumido;
    int m_EmitCodMunicip = 0;
    Money m_VlrCertifCredtoPr;
    QString m_SomarFreteTotalNota;
    QString m_EmitCodUnidAdm;
    Money m_VlrIcmsFrte;
    QString m_EmitDescMunicip;
    Money m_VlrIcmsRecolher;
    QString m_SerieNota;
    Money m_VlrTotalVek;
    QString m_SqNotaFiscal;
    TRemetDestinTransp *m_Transportador = nullptr;
    QString m_VolMarca;
    Money m_VlrAliqFrete;
    QString m_DadosAdicsComplem;
    int m_CodMunicipIniTransp = 0;
    QString m_NumeroNota;
    QDateTime m_DataSaidaEntrada;
    int m_CodAliqBcFrete = 0;
    Money m_VlrRessarcimento;
    int m_NumeroImpressao = 0;
    int m_CodAliqBcCredPresFrete = 0;
    QString m_NumeroDaeIcms;
    QString m_ProtocoloEnvioCorvix;
    QDateTime m_DataHoraProtocolo;
    int m_CodTipoCredPresumido = 0;
    QString m_Versao;
    // A new scalar property needs a member, a getter and a setter here; give it an initialiser if
    // it is an int or a pointer.
    QString m_URXCRC;
};
