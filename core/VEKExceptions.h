#pragma once
// EObjetoInvalido: the program's validation failure. It carries a numbered,
// fixed message (the table in VEKExceptions.cpp, shared with the issuing
// rules) and the place where it arose.
//
// Raising:
//   throw EObjetoInvalido(26, EObjetoInvalido::MontaOrigem(
//       u"VEKobjEmitente - setCPfCNPJ \"ValidaCNPJ(Value)\". -> "_s));
//
// Catching sites test for this class first, log Origem() followed by
// Mensagem() and show the same text in an error dialog (TextoCompleto()).
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <exception>

class EObjetoInvalido : public std::exception {
public:
    // The message is taken from the code; codes without a text give an empty
    // message and keep the origin.
    EObjetoInvalido(int codigo, const QString &origem);

    int Codigo() const { return m_codigo; }
    QString Mensagem() const { return m_mensagem; }
    QString Origem() const { return m_origem; }
    // Origem() followed by Mensagem(): the log line and dialog text of the
    // catching sites.
    QString TextoCompleto() const { return m_origem + m_mensagem; }
    // The message in UTF-8 (what the log takes from a std::exception).
    const char *what() const noexcept override { return m_mensagemUtf8.constData(); }

    // The text of a code; empty for a code without one.
    static QString MensagemDoCodigo(int codigo);
    // The origin text: the moment in the general short format "c", " - ",
    // then the raising place as given (unit, " - ", routine and detail,
    // ending with ". -> ").
    static QString MontaOrigem(const QString &local,
                               const QDateTime &quando = QDateTime::currentDateTime());

private:
    int m_codigo;
    QString m_mensagem;
    QString m_origem;
    QByteArray m_mensagemUtf8;
};
