// British spelling and wording over the corrector's English table.
import photo from "./photo-en-GB.js";
import slips from "./slips-en-GB.js";

export default {
  slips,
  ...photo,
};
