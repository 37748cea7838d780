#pragma once
// A Firebird server of the tests' own on 127.0.0.1 and a free port, with its
// own configuration root, lock folder and security database (the machine's
// own server and users are never touched). Stopped by its PID.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class ServidorFirebird {
public:
    // enderecoEscuta: the loopback address the server listens on (127.0.0.2 lets a
// test play a terminal: the program takes 127.0.0.1 for this machine).
    explicit ServidorFirebird(QString senha = QStringLiteral("segredo-teste"),
                              QString enderecoEscuta = QStringLiteral("127.0.0.1"));
    ~ServidorFirebird();

    bool inicia(QString *erro = nullptr);
    void para();
    int porta() const { return m_porta; }
    QString senha() const { return m_senha; }
    QString pasta() const { return m_pasta.path(); }
    // "<listening address>/<port>:<absolute path>"
    QString endereco(const QString &caminhoAbsoluto) const;
    QString enderecoEscuta() const { return m_escuta; }

private:
    QTemporaryDir m_pasta;
    QString m_senha;
    QString m_escuta;
    int m_porta = 0;
    QProcess m_proc;
};
