-- The demo settings database "vdsx.db": the tables the station's statements name, with the
-- rows it reads at start for the operator "QS user" and the simulator's sounder (type 7100,
-- serial 41). scripts/start-station.sh builds it with the sqlite3 program when the
-- configuration folder has no database yet.
--
-- Settings tokens carry the values the station falls back to when a token is missing, so the
-- demo behaves as before, only without the warnings; change them here or in the database.
PRAGMA foreign_keys = OFF;
BEGIN TRANSACTION;

-- Read by the login: the message numbers of language 3.
CREATE TABLE messages (number INTEGER NOT NULL, lang INTEGER NOT NULL, text TEXT,
                       PRIMARY KEY (number, lang));

CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
INSERT INTO users (id, name) VALUES (1, 'QS user');

-- Logger processes, and the sound-velocity probe, which is always process 59.
CREATE TABLE process (pid INTEGER PRIMARY KEY, processname TEXT NOT NULL UNIQUE);
INSERT INTO process (pid, processname) VALUES
  (10, 'ATH_LOGGER'), (11, 'PPP_LOGGER'), (12, 'GRHLOGGER'), (59, 'SVP_PROBE');

-- Logger settings per user; the loggers start stopped (logging_selected 0).
CREATE TABLE ath_param (id INTEGER NOT NULL, logger INTEGER, logging_enabled INTEGER,
  logging_selected INTEGER, dir_value_enabled INTEGER, dir_value TEXT, file_value TEXT,
  browse_enabled INTEGER, browse_selected INTEGER, line_interval_value_enabled INTEGER,
  line_interval_value TEXT, apply_enabled INTEGER, apply_selected INTEGER);
CREATE TABLE grh_param (id INTEGER NOT NULL, logger INTEGER, logging_enabled INTEGER,
  logging_selected INTEGER, dir_value_enabled INTEGER, dir_value TEXT, file_value TEXT,
  browse_enabled INTEGER, browse_selected INTEGER, line_interval_value_enabled INTEGER,
  line_interval_value TEXT, apply_enabled INTEGER, apply_selected INTEGER);
CREATE TABLE terratec_param (id INTEGER NOT NULL, logging_enabled INTEGER,
  logging_selected INTEGER, dir_value_enabled INTEGER, dir_value TEXT, file_value TEXT,
  browse_enabled INTEGER, browse_selected INTEGER, line_interval_value_enabled INTEGER,
  line_interval_value TEXT, apply_enabled INTEGER, apply_selected INTEGER);
INSERT INTO ath_param VALUES
  (1, 10, 1, 0, 1, '', '', 1, 0, 1, '30', 1, 0),
  (1, 11, 1, 0, 1, '', '', 1, 0, 1, '30', 1, 0);
INSERT INTO grh_param VALUES (1, 12, 1, 0, 1, '', '', 1, 0, 1, '30', 1, 0);
INSERT INTO terratec_param VALUES (1, 1, 0, 1, '', '', 1, 0, 1, '30', 1, 0);

-- Sounders, and the serial lines of each user and sounder.
CREATE TABLE dalcom_parameters (id INTEGER PRIMARY KEY, soundertype INTEGER NOT NULL,
                                serialnumber INTEGER NOT NULL);
INSERT INTO dalcom_parameters (id, soundertype, serialnumber) VALUES (1, 7100, 41);
-- The external sensors' serial lines belong to this pseudo sounder.
INSERT INTO dalcom_parameters (id, soundertype, serialnumber) VALUES (2, 19, 99);
CREATE TABLE sb_com_lines (link_name TEXT PRIMARY KEY);
CREATE TABLE sb_serie_line_status (user_id INTEGER NOT NULL, dalcom_id INTEGER NOT NULL,
  link_name TEXT NOT NULL, ser_line_enabled INTEGER, baud_enabled INTEGER, baud_value INTEGER,
  data_bits_enabled INTEGER, data_bits_value INTEGER, stop_bits_enabled INTEGER,
  stop_bits_value INTEGER, parity_enabled INTEGER, parity_value INTEGER);
CREATE TABLE user_ser_lines (user_id INTEGER NOT NULL, model_id INTEGER NOT NULL,
  link_name TEXT NOT NULL, link_seq INTEGER);

-- Communication parameters of the probe and the ship; one row each, for the updates to find.
CREATE TABLE ssv_parameters (ssv_pid INTEGER PRIMARY KEY, ssv_path TEXT, ssv_argument_str TEXT,
  rs232_port INTEGER, comment TEXT, ComParams TEXT);
INSERT INTO ssv_parameters VALUES (59, '', '', 1, '', '9600,8,N,1');
CREATE TABLE ship_parameters (DPComParams TEXT, APComParams TEXT, KeelComParams TEXT,
  TideComParams TEXT, LoggerComParams TEXT, BaroComParams TEXT, GeodiComParams TEXT);
INSERT INTO ship_parameters VALUES ('', '', '', '', '', '', '');

-- Settings tokens. A token's value sits in the value table of its type, under an id no other
-- value table uses: floats from 1000, integers from 2000, texts from 3000.
CREATE TABLE token_value (value_id INTEGER PRIMARY KEY, token TEXT NOT NULL UNIQUE,
                          description_id INTEGER);
CREATE TABLE float_values (id INTEGER PRIMARY KEY, value REAL);
CREATE TABLE integer_values (id INTEGER PRIMARY KEY, value INTEGER);
CREATE TABLE varchar_values (id INTEGER PRIMARY KEY, value TEXT);
CREATE TABLE descriptions (id INTEGER PRIMARY KEY, description TEXT);
CREATE TABLE descriptions_language (id INTEGER NOT NULL, language INTEGER NOT NULL,
                                    description_id INTEGER, PRIMARY KEY (id, language));

INSERT INTO token_value (value_id, token, description_id) VALUES
  (1000, 'MAKEXYZ_DEPTH_MIN_THRESHOLD', 1),
  (1001, 'MAKEXYZ_DEPTH_MAX_THRESHOLD', 2),
  (1002, 'MAKEXYZ_DEPTH_SWATH_THRESHOLD', 3),
  (1003, 'RERUDAZ_MARKER_BODY_LEN', 34),
  (1004, 'RERUDAZ_MARKER_SPEAR_LEN', 35),
  (2000, 'MAKEXYZ_DEPTH_ALARMS_ENABLED', 4),
  (2001, 'CTD_DEPTH_TEXT_RE', 5),
  (2002, 'MRZ_INTERPOLATE', 6),
  (2003, 'RUNT_PARAM_PU_EXT_DET_DISPLAY_ENABLE', 7),
  (2004, 'DISK_SWAP_MANAGEMENT', 8),
  (2005, 'DALCOM_PU_TCP', 9),
  (2006, 'DALCOM_WCOL_TCP', 10),
  (2007, 'DALCOM_WCOL_DIST', 11),
  (2008, 'RERUDAZ_SAFETY_CONTOUR_RANGE_MAX', 12),
  (2009, 'RUNT_PARAM_GRH_LOG_SOURCE_PORT', 13),
  (2010, 'RERUDAZ_COMPASS_USE_GEODESY_LIB', 14),
  (2011, 'MAKEXYZ_UPDATE_COV_DEPTH', 15),
  (2012, 'FOLLOW_VESSEL_INTERVAL', 16),
  (2013, 'RERUDAZ_BOATVIEW_KEEL_DIST', 17),
  (2014, 'RERUDAZ_BOATVIEW_DECK_DIST', 18),
  (2015, 'RERUDAZ_BOATVIEW_FORE_DIST', 19),
  (2016, 'RERUDAZ_BOATVIEW_AFT_DIST', 20),
  (2017, 'RERUDAZ_BOATVIEW_PORT_DIST', 21),
  (2018, 'RERUDAZ_BOATVIEW_STBD_DIST', 22),
  (2019, 'SSV_RAWDATA', 27),
  (2020, 'SSV_PROBE_TYPE', 28),
  (2021, 'SSV_COM_PORT', 29),
  (2022, 'RUNT_PARAM_ATH_LOG_SOURCE_PORT', 30),
  (2023, 'RTCM_DATAPORT', 31),
  (2024, 'RUNT_PARAM_RTCM_INIT_START_DISABLE', 32),
  (2025, 'RERUDAZ_BOATVIEW_SPEAR_LEN', 36),
  (3000, 'STORAGE_DIR', 23),
  (3001, 'PARAM_SAVE_DIR', 24),
  (3002, 'HELM_GRID_PATH', 25),
  (3003, 'RERUDAZ_CSI2_IPADDR', 26),
  (3004, 'ADD_SIL_SSV_PROBE_TYPE', 33),
  (3005, 'RERUDAZ_SHIP_FBX', 37);

INSERT INTO float_values (id, value) VALUES (1000, 0), (1001, 0), (1002, 0), (1003, 10), (1004, 20);
INSERT INTO integer_values (id, value) VALUES
  (2000, 0), (2001, 0), (2002, 0), (2003, 0), (2004, 0), (2005, 0), (2006, 0), (2007, 0),
  (2008, 0), (2009, 31102), (2010, 0), (2011, 0), (2012, 5),
  (2013, 200), (2014, 100), (2015, 500), (2016, 350), (2017, 150), (2018, 150),
  (2019, 0), (2020, 0), (2021, 0), (2022, 5602), (2023, 31102), (2024, 1), (2025, 1000);
INSERT INTO varchar_values (id, value) VALUES (3000, ''), (3001, ''), (3002, ''), (3003, ''), (3005, ''),
  (3004, 'AML SV (C);AML SV&T (C+T);AML SV&P (C+D);Micro SV (C);Micro SV&T (C+T);Micro SV&D (C+D);Mini SVS (C);Ext. datagrams (C+T);');

INSERT INTO descriptions (id, description) VALUES
  (1, 'Depth alarm: shallowest depth'),
  (2, 'Depth alarm: deepest depth'),
  (3, 'Depth alarm: swath limit'),
  (4, 'Depth alarms on (1) or off (0)'),
  (5, 'Reference of the depth figure of the cross-track display'),
  (6, 'Interpolate the tail of tagged depth datagrams (1)'),
  (7, 'Show the processing unit''s extra detections (1)'),
  (8, 'Several storage disks in turn (1)'),
  (9, 'Ping data over TCP from the processing unit (1)'),
  (10, 'Water column over TCP (1)'),
  (11, 'Water column distributed (1)'),
  (12, 'Safety contour: range above the contour depth, in centimetres'),
  (13, 'Source port of the real-heave logger'),
  (14, 'Compass course from the geodesy library (1)'),
  (15, 'Update the coverage depth (1)'),
  (16, 'Seconds between follow-vessel updates of the map'),
  (17, 'Vessel outline: reference point to keel, in centimetres'),
  (18, 'Vessel outline: reference point to deck, in centimetres'),
  (19, 'Vessel outline: reference point to bow, in centimetres'),
  (20, 'Vessel outline: reference point to stern, in centimetres'),
  (21, 'Vessel outline: reference point to port side, in centimetres'),
  (22, 'Vessel outline: reference point to starboard side, in centimetres'),
  (23, 'Folder of stored data'),
  (24, 'Folder of saved processing-unit parameters'),
  (25, 'Grid folder of the helm station'),
  (26, 'Address of the waypoint output'),
  (27, 'Raw sound-velocity data only: no probe type (1)'),
  (28, 'Selected sound-velocity probe type'),
  (29, 'Serial port number of the sound-velocity probe'),
  (30, 'Source port of the true-heave logger'),
  (31, 'Source port of the RTCM logger'),
  (32, 'RTCM logging not started at start-up (1)'),
  (33, 'Sound-velocity probe types, each followed by a semicolon'),
  (34, 'Length of the far-view vessel marker'),
  (35, 'Length of the far-view vessel marker''s heading line'),
  (36, 'Length of the vessel''s heading line, cm'),
  (37, 'Model file of the vessel (empty: drawn from its distances)');
INSERT INTO descriptions_language (id, language, description_id)
  SELECT id, 3, id FROM descriptions;

COMMIT;
