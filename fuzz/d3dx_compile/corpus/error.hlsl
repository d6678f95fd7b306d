struct PS_OUT { float4 c : COLOR0; };
PS_OUT main()
{
PS_OUT o;
o.c = nothing;
return o;
}
