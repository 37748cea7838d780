#pragma once
// VEKUtils: free routines every subsystem of the main program calls (text
// clean-up, masks, check digits, validations, files, the database catalog,
// the PARAMETROS digest). The window-bound ones live in core/ui:
// SelecionaArquivo (VEKSelecionaArquivo.h) and the typing filters
// (VEKFiltrosDigitacao.h).
//
// Routines that can fail in an expected way catch, write an error log line
// and return their failure value; the others throw to the caller
// (std::invalid_argument for a conversion, std::runtime_error for a file).
#include "URXFWUtils.h"
#include "platform/system/Rede.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class TdmPrincipal;
namespace vek::db { class Conexao; }

// ---- Text and numbers ------------------------------------------------------

// Free text going into the invoice XML, in this order: U+0093 and U+0094
// become '"', U+0096 goes, CR and LF go, "  " becomes " " (one pass), U+00B4
// becomes '\'', U+001F goes; then blanks are trimmed from both ends.
QString LimpaTexto(const QString &texto);
// Display masks by kind: 0 CPF, 1 CNPJ, 2 CEP, 3 the text ("" becomes
// " -- "), 4 money, 5 "000.000.000.0000", 6 integer in at least nine
// digits grouped by thousands ("000.001.234", "1.234.567.890", a negative
// with "-" before); any other kind gives "". Kind 6 throws
// std::invalid_argument for a text that is not an integer.
QString FormataMascara(int tipo, const QString &texto);
// An edit mask ("mask;save-literals;blank") applied to a value: '0', '9',
// '#', 'L', 'l', 'A', 'a', 'C', 'c' take the next character of the value,
// '\' makes the next mask character a literal, other characters are
// literals. With save-literals "0" the value holds no literals. Positions
// the value does not reach show a blank space; extra characters are dropped.
QString AplicaMascara(const QString &mascara, const QString &valor);
// Decimal text of the value with "0" prepended until it has `largura`
// characters (a longer text keeps all its digits).
QString PreencheZerosEsquerda(int valor, int largura);
// Longer than `largura`: its first `largura` characters; otherwise
// `preenchimento` prepended (largura - length) times (so a fill of two
// characters overshoots the width).
QString PreencheEsquerda(const QString &texto, const QString &preenchimento, int largura);
// Appends the digits of the text to `resultado`, then lets pending events run.
void ExtraiNumeros(const QString &texto, QString &resultado);
// Whole seconds from 1970-01-01 00:00:00 to the wall-clock date and time
// (no time zone), negative before; fractions are cut towards zero.
qint64 ConverteDataHoraUnix(const QDateTime &momento);
// A new GUID, 36 characters, upper-case hex with hyphens, no braces; "" when
// none can be made.
QString RetornaGUID();

// ---- Check digits (digit texts; a non-digit throws std::invalid_argument) --

// Weights 2, 1, 2... from the right, the digits of the products summed;
// 10 - sum mod 10, and 0 for a multiple of 10.
int CalculaDVModulo10(const QString &numero);
QString AcrescentaDVModulo10(const QString &numero);
// Control code of the printed invoice: weights 4, 3, 2, 9 ... 2 from the left
// (43 positions). 11 - remainder is appended as text: remainder 0 appends
// "11", remainder 1 appends "10". More than 43 digits throws.
QString AcrescentaDVModulo11(const QString &numero);
// Weights 3, 2, 11, 10 ... 2 from the left (12 positions); remainder 0
// appends "1", remainder 1 appends "0", else 11 - remainder. More than 12
// digits throws.
QString AcrescentaDVModulo11Dae(const QString &numero);
// AcrescentaDVModulo11Dae(AcrescentaDVModulo10(numero)): the DAE number is
// "98" + the invoice number in nine digits through this (13 digits).
QString AcrescentaDVsModulo10e11(const QString &numero);

// ---- Validation ---------------------------------------------------------------

bool ValidaEmail(const QString &email);
// Exactly 8 characters as typed, compared upper-cased: letters (A-Z) at 1,
// 2, 3 and 6, digits at 5, 7 and 8; the separator at 4 is not checked.
bool ValidaPlaca(const QString &placa);

// ---- Typing filters (the rule; the edit glue is in core/ui) -----------------

enum class TipoDigitacao { Monetaria, Peso, Quantidade };
// The edit's new text after a key, or nullopt when the text stays as it is
// (a key other than Backspace or a digit, or a digit that does not fit,
// CabeDigito). `texto` is the edit's text after a whole-text selection was
// cleared. Digits accumulate from the right: money "0,01", "0,12", "1,23".
// Throws std::invalid_argument when the digits overflow a 64-bit integer.
std::optional<QString> TextoDigitado(TipoDigitacao tipo, const QString &texto, QChar tecla);
// Whether one more digit typed after the amount the text holds still fits:
// an amount keeps at most 15 digits (money), 13 (weight) or 17 (quantity),
// counted without separators or leading zeros.
bool CabeDigito(TipoDigitacao tipo, const QString &texto);
// The largest amount of the kind as a box shows it: "9.999.999.999.999,99".
QString MaximoDigitacao(TipoDigitacao tipo);
// Decimals the kind keeps: 2 (money, weight) or 4 (quantity).
int CasasDigitacao(TipoDigitacao tipo);
// The amount a pasted text stands for, in the form typing gives it
// ("1.234,5" gives "1234,50"); nullopt when the kind cannot take the text as
// it stands: a sign, letters or blanks inside, thousands not in groups of
// three, more decimals than the kind keeps (zeros aside), more digits than
// fit.
std::optional<QString> TextoColado(TipoDigitacao tipo, const QString &colado);
inline constexpr QChar kTeclaRetrocesso = QChar(8);

// ---- Environment and files ----------------------------------------------------

// This machine's IPv4 address.
QString RetornaIPLocal();
// True when some interface is up, running, not loopback and has a
// non-loopback address; false on an error (logged). Pending events run first.
bool ExisteConexaoInternet();
bool HaConexaoRede(const QList<vek::sys::InterfaceRede> &interfaces);
// The address with "https://" (secure) or "http://" put in front unless its
// lower-cased form already contains it.
QString MontaURLVerificacao(const QString &endereco, bool seguro);
// GET of the address (no cache, user agent "InetURL:/1.0", the system's
// proxy, redirects followed unless they lower security); true when the
// answer's status is 200 or 302. Any failure, or no data for `tempoLimiteMs`
// milliseconds, gives false.
bool VerificaURLDisponivel(const QString &endereco, bool seguro, int tempoLimiteMs = 30000);
// <program folder>/ARQUIVADOS|ARQUIVOS_DIVERSOS/PDF|XML|TIPO_DESCONHECIDO/
// yyyyMMdd (tipo 0 PDF, 1 XML), each level created; no trailing separator.
QString RetornaDiretorioArquivamento(bool arquivado, int tipo, const QDate &hoje = QDate::currentDate());
// Deletes every file directly in the folder, then the folder when it is
// empty. A path with a ".." component is refused (nothing is done), so a
// caller's folder cannot lead to its parent.
void ExcluiDiretorio(const QString &pasta);
// Size of the first file matching the name (wildcards * and ? allowed in the
// last component), -1 when there is none.
qint64 RetornaTamanhoArquivo(const QString &arquivo);
// True when the bytes free to this user on the folder's file system are at
// least twice `bytes`; false (logged) when that cannot be read.
bool ExisteEspacoLivre(const QString &pasta, qint64 bytes);
// True when the file holds a zip central directory (end record found and the
// directory it points at is there).
bool ArquivoZipValido(const QString &arquivo);
// Writes the backup byte transform of `origem` into `destino` (they may be
// the same file; the target is replaced only once fully written). Byte n
// becomes NOT b XOR low byte of (kConstanteBackup >> (n mod 32)); applying it
// twice gives the input back. Throws std::runtime_error on a file error.
void TransformaArquivoBackup(const QString &origem, const QString &destino);
QByteArray TransformaBytesBackup(const QByteArray &dados);
// The same transform over `dados` itself (no second buffer).
void TransformaBytesBackupNoLugar(QByteArray &dados);
inline constexpr quint16 kConstanteBackup = 0xB7E3;

// ---- Database catalog (false, logged, on any error) ---------------------------

// On the main connection (dmPrincipal()), inside its transaction when one is
// active. Names are compared upper-cased.
bool ExisteCampoTabela(const QString &campo, const QString &tabela);
bool ExisteTabela(const QString &tabela);
// On a given connection, in a short transaction of their own.
bool ExisteCampoTabela(const QString &campo, const QString &tabela, vek::db::Conexao &conexao);
bool ExisteTabela(const QString &tabela, vek::db::Conexao &conexao);

// ---- Scrambler and the PARAMETROS digest --------------------------------------

// Upper-cases ASCII letters, trims, then swaps each character with its
// partner in the program's alphabets; characters outside them are dropped.
// Its own inverse. Not for passwords: it hides nothing.
QString EmbaralhaTexto(const QString &texto);
// Digest of PARAMETROS rows (CAMPO, VALOR, in "ORDER BY CAMPO" order): each
// row adds the line CAMPO and the line CAMPO+VALOR (both trimmed), each ended
// by CR LF; the row whose CAMPO is "URXCRC" adds nothing. SHA-1 of the WIN1252
// text, 40 upper-case hex digits.
QString CalculaURXCRCParametros(const QList<TURXLinha> &linhas);
// The same over "SELECT * FROM PARAMETROS ORDER BY CAMPO" read afresh through
// the main data module (inside its transaction when one is active).
QString CalculaURXCRCParametros(TdmPrincipal &dm);
