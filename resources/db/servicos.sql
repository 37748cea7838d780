/* The department's service addresses (host + path, no scheme). The hosts are
   deployment settings; these are placeholders to be set per installation.
   A production database holds exactly rows 1 to 4. Used by a new database
   and by the upgrade that recreates the table. */
INSERT INTO TBWEB_SERVICE (ID_WEB_SERVICE, DS_WEB_SERVICE, DS_URL_WEB_SERVICE, DS_HTTP_HTTPS)
  VALUES (1, 'Recepção/Cancelamento de Sequência Numérica (Internet)',
          'servicos.urx.qk.example/ws/ServicosSequenciasNumericasVEKService?wsdl', 'https');
INSERT INTO TBWEB_SERVICE (ID_WEB_SERVICE, DS_WEB_SERVICE, DS_URL_WEB_SERVICE, DS_HTTP_HTTPS)
  VALUES (2, 'Recepção/Cancelamento de Sequência Numérica (Intranet)',
          'intranet.urx.qk.example/ws/ServicosSequenciasNumericasVEKService?WSDL', 'http');
INSERT INTO TBWEB_SERVICE (ID_WEB_SERVICE, DS_WEB_SERVICE, DS_URL_WEB_SERVICE, DS_HTTP_HTTPS)
  VALUES (3, 'Atualização de Notícias',
          'servicos.urx.qk.example/ws/NoticiasAplicativosService?wsdl', 'https');
INSERT INTO TBWEB_SERVICE (ID_WEB_SERVICE, DS_WEB_SERVICE, DS_URL_WEB_SERVICE, DS_HTTP_HTTPS)
  VALUES (4, 'Transmissão de Arquivos',
          'servicos.urx.qk.example/ganto/ctrl/GANTO/PELDRA/LOGIN?ACAO=VERIFICAR&versao=1.06.00', 'https');
