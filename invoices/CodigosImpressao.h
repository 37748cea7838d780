#pragma once
// What the printed invoice and the DAE slip compute from an invoice's data,
// as plain functions: the control code of a printed copy, the DAE number,
// the 44-digit bank collection code with its typed line, and the texts of
// the boxes (amounts, addresses, copy block, exit time). The report module
// (VEKDataModuleRelatorios) feeds them from the loaded invoice.
//
// Functions that read numbers from texts throw std::invalid_argument when a
// text is not a number (a stored IE with letters, a broken time).
#include "core/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

namespace vek::impressao {

// Items printed on one page of the invoice.
inline constexpr int kItensPorPagina = 20;
// Pages of an invoice of n items (at least one: the totals need a page).
int totalPaginas(int itens);

// ---- Control code of a printed copy -------------------------------------------

struct DadosControle {
    QString remIe;        // sender's state registration, may be empty
    QString remCpfCnpj;   // used when the registration is empty
    QString numeroNota;   // 9 digits
    int numeroImpressao = 0;
    QString hora;         // stored exit time ("09:30"); empty: agora
    QDate hoje;
    QTime agora;
};
// "14", sender IE (or CPF/CNPJ) in 14 digits, today "ddMMyyyy", the number
// in 9 digits, the print count in 2 (its last two digits past 99), the time
// "HHmm", "9", the first three digits of (number + today's day count since
// 1899-12-30) x print count, then the module-11 check value ("1".."11"): 44
// or 45 digits.
QString codigoControle(const DadosControle &d);

// ---- DAE ------------------------------------------------------------------------

// "98" + the invoice number in nine digits + its module-10 and module-11
// digits: 13 digits.
QString numeroDAE(const QString &numeroNota);

// The 44-digit collection code: "856", the general module-10 digit, the
// amount in cents (11 digits), "0213", the due date "yyMMdd", "12", the DAE
// number, "0", "119". Empty when the pieces do not make 44 digits (a DAE
// number of another length, an amount of more than 11 digits, a negative
// amount, no date).
QString codigoBarrasDAE(const Money &icmsFrete, const Money &icmsRecolher, const QDate &vencimento,
                        const QString &numeroDae);
// The typed line: four blocks of 11 digits, each followed by its module-10
// digit, all separated by single blanks. Empty for a code that is not 44
// digits.
QString linhaDigitavel(const QString &codigo);

// ---- Box texts --------------------------------------------------------------------

// "R$ 1.234,56" for an amount above zero, "*****" otherwise.
QString formataValorImpressao(const Money &valor);
// "R$ " + amount "#,###,###,###,##0.00" (DAE values).
QString formataValorDAE(const Money &valor);
// Quantities and volumes: "###,###,##0.0000".
QString formataQuantidade(const Money &valor);

// The street line followed by each non-blank complement and " , " (the last
// comma stays), trimmed.
QString enderecoParte(const QString &logradouro, const QStringList &complementos);
// Bairro, or "bairro - district" when there is a district.
QString bairroDistrito(const QString &bairro, const QString &distrito);
// "GTA: x. ", "Licença Ambiental:  x. ", " x. " for the non-blank pieces;
// CR becomes a blank, LF goes, trimmed.
QString dadosAdicionais(const QString &gta, const QString &licencaAmbiental, const QString &complementares);
// Box 09: "09:30" from a stored "9:30" or "09:30:00"; empty for an empty
// time. Throws for a time that is not a number.
QString horaImpressa(const QString &hora);

// The copy block of a kind of copy: -1 PDF archive copy, 0 preview, 1..3
// printed copies.
struct BlocoVia {
    QString numVia;        // NUM_VIA
    QString textoVia01;    // TEXTO_VIA_01
    QString textoVia02;    // TEXTO_VIA_02
    QString naoDocFiscal;  // NaoDocFiscal_01
    QString statusNota;    // Status_Nota
};
BlocoVia blocoVia(int tipoVia, const QString &descStatus);

// Box 01 by the emitter's type: 0, 3 unit code " - " name; 1, 2 the state
// registration masked; 4 the CNPJ masked; other types empty.
QString identificacaoEmitente(int tipoEmitente, const QString &codUnidAdm, const QString &nome,
                              const QString &inscEstadual, const QString &cpfCnpj);
// CPF mask for 11 characters, else the CNPJ mask; blank stays empty.
QString mascaraCpfCnpj(const QString &documento);
// "000.000.000.0000"; blank stays empty.
QString mascaraInscricao(const QString &inscricao);
// "12345-678".
QString mascaraCep(const QString &cep);
// "000.000.000".
QString mascaraNumeroNota(const QString &numero);
// Box 61: "1" sender, "2" recipient, "3" others, " " anything else.
QString codigoFretePorConta(const QString &fretePorConta);
// Boxes 54 and 55 (carrier address) are shown for own transport, or a
// third party already hired.
bool mostraEnderecoTransportador(const QString &tipo, const QString &jaContratado);

// The party the DAE is made out to.
enum class ResponsavelDAE { Nenhum, Remetente, Destinatario, Transportador };
ResponsavelDAE responsavelDAE(const QString &naturezaOperacao, const QString &tipoNota);
// Identification type and number on the DAE: "1" and the IE mask when there
// is an IE; else "4" and the CPF mask for 11 characters, "3" and the CNPJ
// mask for 14; else both empty.
QPair<QString, QString> identificacaoDAE(const QString &ie, const QString &cpfCnpj);

} // namespace vek::impressao
