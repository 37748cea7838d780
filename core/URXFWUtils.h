#pragma once
// TURXUtils: stateless routines of the framework shared by the whole main
// program. Its centre is the row checksum URXCRC kept in the rows of
// EMITENTE, NOTA_FISCAL, NF_ITENS_NOTA, SEQUENCIA_NUMERICA and USUARIOS.
//
// The checksum is a stored format: databases in use hold digests computed by
// exactly these rules, so field order, per-type text and what is left out
// must not change. It is an unkeyed SHA-1 of a public rule that also leaves
// NUMERIC amounts and the date of a TIMESTAMP out: it detects accidental or
// careless edits made outside the program, not deliberate ones.
#include "platform/db/Consulta.h"
#include "platform/db/Valor.h"
#include <QList>
#include <QString>

class TConfigApp;

// One row as the checksum reads it: each field's metadata and value, in the
// dataset's order. `calculados` marks fields that are not plain data
// (calculated, lookup); empty means every field is data.
struct TURXLinha {
    QList<vek::db::Coluna> colunas;
    QList<vek::db::Valor> valores;
    QList<bool> calculados;

    // The current row of a query (vek::db::Consulta, ConsultaPrincipal, or
    // anything with colunas() and valor(int)). Throws what the query throws
    // when it has no current row.
    template <class Q>
    static TURXLinha daConsulta(const Q &q)
    {
        TURXLinha l;
        l.colunas = q.colunas();
        for (int i = 0; i < l.colunas.size(); ++i)
            l.valores.append(q.valor(i));
        return l;
    }
};

// The current record of a dataset (the adapter point of the dataset layer):
// ValidaURXCRC needs to know whether it is open and what to call it.
class TURXRegistro {
public:
    virtual ~TURXRegistro() = default;
    virtual QString NomeComponente() const = 0;
    virtual bool Aberto() const = 0;
    // May throw as the dataset does (for example when it is closed).
    virtual TURXLinha LinhaAtual() const = 0;
};

class TURXUtils {
public:
    // Row checksum: 40 upper-case hex digits of the SHA-1 of the WIN1252
    // bytes of TextoCanonicoURXCRC.
    static QString CalculaURXCRC(const TURXLinha &linha);
    static QString CalculaURXCRC(const TURXRegistro &registro);
    // Fields sorted by ComparaNomesCampos, each in FormaCanonica, joined with
    // no separator; the field URXCRC, non-data fields and blobs left out.
    static QString TextoCanonicoURXCRC(const TURXLinha &linha);
    // Text a field contributes to the checksum, by its database type:
    //   VARCHAR, SMALLINT, INTEGER, BIGINT  the value trimmed (Apara); null ""
    //   FLOAT, DOUBLE PRECISION             "#,##0.00" without "," and ".":
    //                                       2500.75 -> "250075", -0.5 -> "-050";
    //                                       null counts as 0 ("000")
    //   DATE                                "ddMMyyyy"; null "30121899"
    //   TIME                                "hhmmss"; null "000000"
    //   TIMESTAMP                           "hhmmss" of its time only; null "000000"
    //   CHAR, NUMERIC/DECIMAL, BOOLEAN,
    //   blobs and the rest                  nothing
    static QString FormaCanonica(const vek::db::Coluna &coluna, const vek::db::Valor &valor);
    // Field-name order of the checksum: case-insensitive, character by
    // character, "_" before other symbols, symbols before digits, digits
    // before letters; a prefix comes first (COD < COD_EMITENTE,
    // DATA_EMISSAO < DATAHORA). Negative, zero or positive.
    static int ComparaNomesCampos(const QString &a, const QString &b);

    // True when the row's URXCRC field holds exactly CalculaURXCRC of the
    // row. Throws std::invalid_argument when the row has no URXCRC field.
    static bool ValidaURXCRC(const TURXLinha &linha);
    // Same, for a dataset: a closed one shows the error "Dataset <name>
    // fechado." and gives false.
    static bool ValidaURXCRC(const TURXRegistro &registro);

    // Brazilian taxpayer numbers, digits only (the caller removes the mask).
    static bool ValidaCPF(const QString &cpf);
    static bool ValidaCNPJ(const QString &cnpj);
    // Modulus 11 of the last digit: the digits before it, from the right,
    // weighted 2, 3, ... maiorPeso, then 2 again; the check digit is 11 minus
    // the remainder, 0 for remainders 0 and 1. An empty text is false; a
    // non-digit throws std::invalid_argument.
    static bool VerificaDVModulo11(const QString &numero, int maiorPeso);
    // True when every character equals the first (and for 0 or 1 characters).
    static bool CaracteresIguais(const QString &texto);
    static QString SomenteNumeros(const QString &texto);

    // Serial of the file system holding the path (statvfs f_fsid, low 32
    // bits) as 8 upper-case hex digits; the nearest existing folder of the
    // path is asked. "00000000" when the system cannot report it. An empty
    // path gives "" and the message box "Número HD". The serial of the
    // program folder is the machine hash sent to the sequence service, so it
    // must stay the same between runs.
    static QString RetornaNumeroHD(const QString &caminho);
    // The program folder's Temp folder with a trailing "/", created when
    // missing.
    static QString RetornaDiretorioTemp();
    // Deletes the ordinary, non-hidden files directly in the folder (not its
    // sub-folders). Only folders below the program folder are cleaned (the
    // path resolved, links followed); anything else is left alone. Files
    // that cannot be deleted are skipped. A relative path is taken from the
    // program folder.
    static void LimpaDiretorio(const QString &pasta);

    // Status popup (the window is vek::dialogs::mostraMensagemStatus): an empty text
    // closes it and restores the cursor; another text shows or updates it.
    static void MostraMensagemStatus(const QString &texto);
    // Creates a form of that class without a parent, shows it modally and
    // frees it; the result of its exec().
    template <class TForm>
    static int ExibeFormModal()
    {
        TForm form;
        return form.exec();
    }

    // The log component of the program (the one log lines go to).
    static void SetConfigApp(TConfigApp *configApp);
    // Versao + Release ("1.04.01 - 04/09/2023"); empty without a component.
    static QString RetornaVersao();
    static QString RetornaNomeSistema();
    static QString RetornaSiglaSistema();
    static bool RetornaVersaoTeste();

    // Trim as the digests use it: characters up to U+0020 (blanks and
    // control characters) removed from both ends.
    static QString Apara(const QString &texto);
    // 40 upper-case hex digits of the SHA-1 of the text's WIN1252 bytes.
    static QString Sha1Win1252(const QString &texto);
};
