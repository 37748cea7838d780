#pragma once
// The exchange file: the envelope (arquivo / cabecalho / dados) around the
// invoice text, the integrity value, and the names and folders of the files.
//
// The integrity value (verificador_integridade, the last child of
// cabecalho) is the SHA-1 of the file as serialised before the value was
// added: read the file, take the element out, serialise again, hash. It
// detects accidents only: there is no key, so anyone can re-hash an edited
// file. The format is the department's.
#include <QByteArray>
#include <QDateTime>
#include <QString>

// The header of an exchange file, in the order its elements are written.
struct TInfCabecalho {
    QString TipoIdentificador;
    QString Identificador;
    QString TipoArquivo;
    QString VersaoProgramaGerador;
    QDateTime DataInicial;
    QDateTime DataFinal;
    QString IndicativoSubstituicao;
    QString ProtocoloSubstituicao;
};

// The department's code of this program's files.
inline const QString kTipoArquivoVEK = QStringLiteral("21");

// tipo_identificador and identificador by the emitter's type (COD_TIPO_EMITENTE):
// 0, 3 "CPF" + the responsible person's CPF; 1 "IEPR" + the state
// registration; 2, 4, 5 "CNPJ" + the CNPJ; any other both empty.
void IdentificacaoEmitente(int tipoEmitente, const QString &cpfResponsavel, const QString &inscEstadual,
                           const QString &cpfCnpj, QString &tipoIdentificador, QString &identificador);

// Writes the exchange file under `arquivo` (a file there is replaced; the
// new one appears whole or not at all) and returns true. With
// `mostraMensagem` it then shows "ARQUIVO GERADO COM SUCESSO!". An invoice
// text that is not well-formed, or a file that cannot be written, throws
// (vek::xml::ErroXml).
bool GravaArquivoXML(const QString &arquivo, const TInfCabecalho &cabecalho, const QString &textoNota,
                     bool mostraMensagem);
// The bytes GravaArquivoXML writes.
QByteArray MontaArquivoXML(const TInfCabecalho &cabecalho, const QString &textoNota);
// The integrity value of the file's bytes: 40 upper-case hex digits.
QString CalculaVerificadorIntegridade(const QByteArray &semVerificador);
// True when the file's verificador_integridade matches its content. Throws
// vek::xml::ErroXml for bytes that are not XML.
bool VerificaIntegridade(const QByteArray &arquivo);

// ---- names and folders
// <program folder>/Temp (not created).
QString PastaTemp();
// Temp name: "VEK" + three random characters of "123456789" "0" "A".."Z" +
// the milliseconds of now as three digits + ".xml", in `pasta`. A name that
// is taken in the folder is drawn again, so two invoices of one run never
// share a file.
QString NomeArquivoTransmissao(const QString &pasta);
// Export / archive name: "VEK" + the invoice number + "_" + now as
// "yyyyMMddhhmmsszzz" + ".xml", in `pasta`.
QString NomeArquivoExportacao(const QString &pasta, const QString &numeroNota);
