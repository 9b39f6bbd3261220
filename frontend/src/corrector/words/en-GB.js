// British spelling and wording over the corrector's English table.
import practice from "./practice-en-GB.js";
import photo from "./photo-en-GB.js";
import board from "./board-en-GB.js";
import slips from "./slips-en-GB.js";
import themes from "./themes-en-GB.js";
import tools from "./tools-en-GB.js";

export default {
  slips,
  ...practice,
  ...photo,
  ...board,
  ...themes,
  ...tools,
};
