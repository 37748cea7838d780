#pragma once
// TBuscaVersaoSistema: reads the department's version page and tells whether
// a newer program exists. The page:
//   <dronval><resultado>SUCESSO</resultado>
//     <tabela><registro><codigo>21</codigo><versao>1.06.00</versao></registro>...</tabela>
//   </dronval>
// Stateless apart from the parameters it writes (VersaoSistemaNoOnline).
#include <QString>

class QDomDocument;

class TBuscaVersaoSistema {
public:
    // The program's application code on the page.
    static inline const QString kCodigoAplicativo = QStringLiteral("21");

    // When "resultado" is "SUCESSO" (any case): the first "registro" of code
    // "21" with a non-blank "versao" has that version stored
    // (GravaVersaoOnline). A missing element throws std::runtime_error; the
    // caller logs it. True when a version was stored.
    bool LeVersaoPagina(const QDomDocument &pagina);
    // The same from the page's bytes; a document that cannot be parsed
    // throws std::runtime_error.
    bool LeVersaoPagina(const QByteArray &pagina);
    // Loads the parameters, sets VersaoSistemaNoOnline and saves them.
    void GravaVersaoOnline(const QString &versao);
    // True when the program is up to date: the stored online version is
    // blank, or not newer than the program's version. Versions are compared
    // by their numeric components, so "1.10.00" is newer than "1.9.00".
    bool VerificaVersaoSistema();
    // The comparison itself, for a given pair.
    static bool VersaoAtualizada(const QString &versaoPrograma, const QString &versaoOnline);
};
