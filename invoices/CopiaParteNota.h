#pragma once
// The invoice's party copies: when an invoice is stored, its sender,
// recipient and carrier are copied with their address flattened into text
// into NF_REMETENTE, NF_DESTINATARIO and NF_TRANSPORTADOR (one row per
// invoice key), so later edits of the party register never change an issued
// invoice. The three tables share one column set (the carrier's adds the
// vehicle); TdmCopiaParte is their one implementation, and TdmRemetente,
// TdmDestinatario and TdmTransportador give it their table, name column,
// extra columns, placeholder name and the operation names callers use.
//
// Each module registers its table for the backup (every row of the table,
// under the member's entry name) with its restore.
//
// Beside the copies, each module lists the registered parties with their
// address (the candidates the invoice window picks from).
//
// Writes join the program's open unit of work (UnidadeTrabalho): inside the
// whole-invoice store they are part of its one transaction.
#include "LinhasPacote.h"
#include "platform/dataset/ConjuntoDados.h"
#include <QString>
#include <memory>

class TdmPrincipal;
namespace vek::backup { class RegistroTabela; }
class TNotaFiscal;
class TRemetDestinTransp;

class TdmCopiaParte {
public:
    enum class Papel { Remetente, Destinatario, Transportador };

    // Fixed GUIDs of the log lines of one member.
    struct Marcadores {
        const char *edita;
        const char *exclui;
        const char *excluiAusente;
        const char *existe;
        const char *abreCandidatos;
        const char *abreCopias;
        const char *filtra;
        const char *insere;
        const char *insereInvalido;
        const char *endereco;
    };

    struct Membro {
        Papel papel;
        QString tabela;        // NF_TRANSPORTADOR
        QString colunaNome;    // DESC_TRANSPORTADOR
        bool veiculo;          // PLACA_VEICULO and RENAVAN_VEICULO
        QString nomeInvalido;  // name of the placeholder row
        QString candidatos;    // dataset names: cdsTransportador
        QString copias;        //                cdsTransportadorNF
        QString entradaBackup; // "TransportadorNF" (the archive's entry name)
        Marcadores marcadores;
    };

    virtual ~TdmCopiaParte();
    TdmCopiaParte(const TdmCopiaParte &) = delete;
    TdmCopiaParte &operator=(const TdmCopiaParte &) = delete;

    const Membro &membro() const { return m_membro; }

    // The party of this member in the invoice (nullptr when it has none).
    TRemetDestinTransp *parteDe(const TNotaFiscal &nota) const;

    // UPDATE of every column but the key of the invoice's row from the
    // invoice object. True once the statement ran; errors are logged and
    // raised again.
    bool Edita(const TNotaFiscal &nota, const QString &sqNotaFiscal);
    // Deletes the invoice's row. False (logged) when there was none or on an
    // error (the unit's work rolled back); never raises.
    bool Exclui(const QString &sqNotaFiscal);
    // A row exists for the key; errors are logged and raised again.
    bool Existe(const QString &sqNotaFiscal);
    // Reloads the candidates (the argument is not used). Failures are logged
    // and leave the dataset as it was.
    void AbreCandidatos(int ignorado = 0);
    // Reloads the copies: mode 1 the invoice's row, mode 0 every row, by
    // name. Failures are logged and leave the dataset as it was.
    void AbreCopias(const QString &sqNotaFiscal, int modo);
    // Closes the candidates and the copies (their rows are let go).
    void FechaListas();
    // Closes the copies, filters them to the invoice's row and opens them
    // again (reading that row alone). Errors are logged and raised again.
    void FiltraCopias(const QString &sqNotaFiscal);
    // INSERT of every column from the invoice object under the key. True
    // when a row went in; errors are logged (with the invoice number) and
    // raised again.
    bool Insere(const TNotaFiscal &nota, const QString &sqNotaFiscal);
    // The placeholder row of a number voided without its invoice. Errors are
    // logged; never raises.
    void InsereInvalido(const QString &numero, const QString &serie, const QString &codEmitente);
    // The same row under the given placeholder key; errors are logged and
    // raised (the caller's unit then takes the whole placeholder back).
    void InsereInvalidoNaChave(const QString &chave, const QString &numero, const QString &serie,
                               const QString &codEmitente);
    // Restore from a backup packet: a row goes in only when the key has no
    // copy yet, the number is not empty and the invoice of that number and
    // key exists and is not a placeholder (status 7). Errors reach the
    // caller. True.
    bool Restaura(const LinhasPacote &linhas);
    bool Restaura(const QString &arquivoPacote) { return Restaura(lePacote(arquivoPacote)); }

    // The candidates' address line: upper-cased "<street type>: <street>",
    // then ", Nº <number>" and " - <neighbourhood>" when not blank; at most
    // 500 characters.
    static QString LogradouroConcatenado(const QString &tipoLogradouro, const QString &logradouro,
                                         const QString &numero, const QString &bairro);

    // Placeholder key of a number: "XXXXXXXX-XXXX-XXXX-XXXX-" + number.
    // Where two emitters void the same number the second placeholder takes
    // "-2", "-3"... after it (TdmNotaFiscal::ChaveInvalidaLivre).
    static QString ChaveInvalida(const QString &numero);
    static inline const QString kCpfCnpjInvalido = QStringLiteral("-----------");

protected:
    TdmCopiaParte(TdmPrincipal *dm, Membro membro);

    TdmPrincipal &dm() const;
    vek::dataset::ConjuntoDados m_candidatos;
    vek::dataset::ConjuntoDados m_copias;

private:
    // Closes the copies and gives them the statement of mode 1 (the
    // invoice's row) or 0 (every row), by name; the caller opens them.
    void preparaCopias(const QString &sqNotaFiscal, int modo);
    void calculaEndereco(vek::dataset::ConjuntoDados &cds);
    QStringList colunas() const; // every column but the key, in table order

    TdmPrincipal *m_dm;
    Membro m_membro;
    std::unique_ptr<vek::backup::RegistroTabela> m_registroBackup;
};
