#pragma once
// Fixture rows, one line each, for tests on a ProgramaTeste database:
//
//   DadosTeste d(p);
//   const QString emi = d.emitente();
//   const QString cliente = d.parte({.codEmitente = emi, .nome = "JOSÉ DA SILVA"});
//   d.numeros({.codEmitente = emi, .primeiro = 1, .ultimo = 10});
//   const QString chave = d.nota({.codEmitente = emi, .numero = "000000001", .itens = 2});
//
// Each call writes through the fixture's own attachment and commits, so the
// program's connection sees the rows at once. Codes not given are made up
// (GUIDs in upper case, without braces); dates not given are today by the
// program's clock (core/Relogio.h).
#include "platform/db/Conexao.h"
#include "platform/db/Valor.h"
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ProgramaTeste;

class DadosTeste {
public:
    using Parametros = QMap<QString, vek::db::Valor>;

    explicit DadosTeste(const ProgramaTeste &programa);
    explicit DadosTeste(const QString &banco);
    ~DadosTeste();
    DadosTeste(const DadosTeste &) = delete;
    DadosTeste &operator=(const DadosTeste &) = delete;

    struct Emitente {
        QString codigo; // empty: a new GUID
        int tipo = 2;
        QString nome = QStringLiteral("EMITENTE DE TESTE LTDA");
        QString cpfCnpj = QStringLiteral("11222333000181");
        QString inscEstadual = QStringLiteral("123456789");
        QString inscEstadualMatriz = QStringLiteral("123456789");
        QString email;
        QString codUnidAdm = QStringLiteral("101");
        QString descUnidAdm = QStringLiteral("AGÊNCIA FAZENDÁRIA DE TESTE");
        QString siglaUnidAdm = QStringLiteral("AGF");
        QString municipioUnidAdm = QStringLiteral("VILA VELMORA");
        int atualizadoOnline = 1;
        QString responsavel = QStringLiteral("RESPONSÁVEL DE TESTE");
        QString cpfResponsavel = QStringLiteral("52998224725");
    };
    // Returns the emitter's code.
    QString emitente(const Emitente &e);
    QString emitente(); // all defaults

    // A party of the register, with its address unless told otherwise.
    struct Parte {
        QString codEmitente;
        QString codigo; // empty: a new GUID
        int tipoCadastrado = 1; // 1 sender/recipient, 2 carrier
        QString identificacao = QStringLiteral("PESSOA JURÍDICA INSCRITA EM VELMORA");
        QString cpfCnpj = QStringLiteral("11444777000161");
        QString inscEstadual;
        QString nome = QStringLiteral("PARTE DE TESTE");
        bool comEndereco = true;
        int tipoLogradouro = 1;
        QString logradouro = QStringLiteral("DAS FLORES");
        std::optional<int> numero = 10;
        QString bairro = QStringLiteral("CENTRO");
        int municipio = 46;
        int uf = 14;
        int pais = 276;
        QString cep = QStringLiteral("12345678");
    };
    // Returns the party's code.
    QString parte(const Parte &p);

    // Numbers primeiro..ultimo of one batch, all in one status.
    struct Numeros {
        QString codEmitente;
        int primeiro = 1;
        int ultimo = 1;
        int status = 1;
        QString serie = QStringLiteral("1");
        QString lote = QStringLiteral("1001");
        QString versao = QStringLiteral("1.04.01");
        QDate dataSolicitacao; // invalid: today
    };
    // Returns the 9-digit numbers written.
    QStringList numeros(const Numeros &n);

    // An invoice header with its items and, unless told otherwise, its three
    // party copies.
    struct Nota {
        QString codEmitente;
        QString numero; // 9 digits; empty for a draft
        QString serie = QStringLiteral("1");
        int status = 2;
        int itens = 1;
        bool copias = true;
        QString chave; // empty: a new GUID
        QDate emissao; // invalid: today
        QString remetente = QStringLiteral("REMETENTE DE TESTE");
        QString destinatario = QStringLiteral("DESTINATÁRIO DE TESTE");
        QString transportador = QStringLiteral("TRANSPORTADOR DE TESTE");
    };
    // Returns the invoice key (SQ_NOTA_FISCAL).
    QString nota(const Nota &n);

    // Any statement, committed.
    void executa(const QString &sql, const Parametros &parametros = {});
    // First column of the first row (null when there is no row).
    vek::db::Valor valor(const QString &sql, const Parametros &parametros = {});
    // First column of every row, as text.
    QStringList coluna(const QString &sql, const Parametros &parametros = {});
    // SELECT COUNT(*) FROM tabela [WHERE condicao].
    qint64 conta(const QString &tabela, const QString &condicao = QString());

    // The fixture's attachment, opened again when desconecta() closed it.
    vek::db::Conexao &conexao();
    // Lets go of the file (a compaction refuses while another attachment
    // exists); the next call attaches again.
    void desconecta() { m_conexao.reset(); }

    static QString novoGuid();
    static QString numero9(qint64 n); // 9 digits, zero-padded

private:
    QString m_banco;
    std::unique_ptr<vek::db::Conexao> m_conexao;
};
